/*
 * Finds the configuration file, reads it into a Config and lets environment variables replace its
 * values. Load drives this: Decode walks the JSON through kSections, and kEmail for the mail
 * section, down to the Text entries, and Override then goes over the same entries. An entry thus
 * ties one field to both its JSON key and its variable, so a new one in an existing array is
 * picked up by both steps. UserConfigDir and FilePath give the path for Load.
 */
#include "app/config/config.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>

#include "platform/file.hpp"
#include "platform/jsonbind.hpp"
#include "platform/path.hpp"
#include "platform/quote.hpp"

namespace app::config {

namespace {

using platform::JsonMember;
using platform::JsonValue;
using platform::Result;

// One text setting: its JSON key in its section and its environment variable.
struct Text {
  std::string_view key;
  const char* env;
  // A function that returns the field to write, since a member pointer cannot reach through nested
  // members such as Mail.SMTP.Host.
  std::string& (*field)(Config&);
};

constexpr std::array<Text, 4> kSMTP = {{
    {"Host", "EMAIL_SMTP_HOST", [](Config& c) -> std::string& { return c.Mail.SMTP.Host; }},
    {"Port", "EMAIL_SMTP_PORT", [](Config& c) -> std::string& { return c.Mail.SMTP.Port; }},
    {"User", "EMAIL_SMTP_USER", [](Config& c) -> std::string& { return c.Mail.SMTP.User; }},
    {"Password", "EMAIL_SMTP_PASSWORD",
     [](Config& c) -> std::string& { return c.Mail.SMTP.Password; }},
}};
// Stands apart from kSMTP because From sits beside the SMTP object in the email section, not
// within it.
constexpr Text kFrom = {"From", "EMAIL_FROM",
                        [](Config& c) -> std::string& { return c.Mail.From; }};
constexpr std::array<Text, 2> kPDF = {{
    {"hostname", "PDF_HOSTNAME", [](Config& c) -> std::string& { return c.Conversion.Hostname; }},
    {"chromium", "PDF_CHROMIUM", [](Config& c) -> std::string& { return c.Conversion.Chromium; }},
}};
constexpr std::array<Text, 2> kGitea = {{
    {"url", "GITEA_URL", [](Config& c) -> std::string& { return c.Tracker.URL; }},
    {"token", "GITEA_TOKEN", [](Config& c) -> std::string& { return c.Tracker.Token; }},
}};

// Reads the members of a section that name texts of the table, in the order
// written; others are skipped.
template <size_t N>
Result<void> ReadTexts(JsonValue& object, const std::array<Text, N>& texts, Config& c,
                       std::string_view what) {
  // Values go straight into c, so a repeated section replaces only the texts it holds and leaves
  // the others as they were.
  return platform::ForEachMember(object, what,
                                 [&](std::string_view key, JsonValue& value) -> Result<void> {
                                   const Text* text = platform::MatchMember<Text>(texts, key);
                                   if (text == nullptr) return {};
                                   // The table's spelling of the key is passed on, not the file's,
                                   // so an error says Port even where the file has PORT.
                                   return platform::ReadText(value, text->field(c), text->key);
                                 });
}

constexpr std::array<JsonMember<Config>, 2> kEmail{{
    {"SMTP", [](JsonValue& value, Config& c,
                std::string_view key) { return ReadTexts(value, kSMTP, c, key); }},
    {kFrom.key,
     [](JsonValue& value, Config& c, std::string_view key) {
       return platform::ReadText(value, kFrom.field(c), key);
     }},
}};

constexpr std::array<JsonMember<Config>, 3> kSections{{
    {"email", [](JsonValue& value, Config& c,
                 std::string_view key) { return platform::ReadObject(value, c, kEmail, key); }},
    {"pdf", [](JsonValue& value, Config& c,
               std::string_view key) { return ReadTexts(value, kPDF, c, key); }},
    {"gitea", [](JsonValue& value, Config& c,
                 std::string_view key) { return ReadTexts(value, kGitea, c, key); }},
}};

// Only the first value counts; a file without one fails with "EOF". Errors
// name the file, and the line and column where the text breaks the grammar;
// none quotes the file beyond one character.
Result<void> Decode(std::string text, Config& c, const std::string& path) {
  platform::StringReader in(std::move(text));
  std::optional<platform::TextPlace> place;
  auto read = platform::ReadFirstJSON(
      in, [&](JsonValue& file) { return platform::ReadObject(file, c, kSections, "the file"); },
      place);
  if (read) return {};
  // An empty file or a value of the wrong type leaves no place, so the error carries the path
  // alone.
  if (!place) return platform::wrap(path, read.error());
  return platform::wrap(fmt::format("{}:{}:{}", path, place->line, place->column), read.error());
}

void Override(const Text& text, Config& c) {
  const char* value = std::getenv(text.env);
  // An empty variable counts as unset, so a variable cannot clear a value from the file.
  if (value != nullptr && *value != '\0') text.field(c) = value;
}

}  // namespace

std::optional<std::string> UserConfigDir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    // A relative path ends the search; HOME is not tried instead.
    if (*xdg != '/') return std::nullopt;
    return xdg;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config";
  }
  return std::nullopt;
}

// Call this only after UserConfigDir has returned nothing: it does not look for the leading slash,
// so it would call an absolute XDG_CONFIG_HOME relative too.
std::string NoConfigDirReason() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    return fmt::format("XDG_CONFIG_HOME is a relative path ({}): it must be absolute",
                       platform::Quote(xdg));
  }
  return "neither XDG_CONFIG_HOME nor HOME is set";
}

std::string FilePath(std::string_view dir) {
  return platform::CleanPath(std::string(dir) + "/hourbook/config.json");
}

Result<Config> Load(const std::string& path) {
  Config c;
  auto text = HB_TRY(platform::ReadFileIfExists(path));
  // An error in the file returns from here, before the environment is read, even if variables
  // would replace every value. A missing file leaves c empty.
  if (text) HB_TRY(Decode(std::move(*text), c, path));
  for (const Text& t : kSMTP) Override(t, c);
  Override(kFrom, c);
  for (const Text& t : kPDF) Override(t, c);
  for (const Text& t : kGitea) Override(t, c);
  return c;
}

}  // namespace app::config
