/*
 * Builds the configuration in layers: a default Config, then the values of a JSON file, then
 * environment variables, so that the environment wins. Tables tie each text setting to its JSON
 * key, its variable and its field, and both the file reading and the override go through them.
 * FilePath turns a directory, such as the one UserConfigDir finds, into the path that Load takes.
 * A missing file is no error, but one that cannot be read or decoded ends the loading before the
 * environment is applied.
 */
#include "internal/config/config.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/jsonbind.hpp"
#include "platform/path.hpp"

namespace config {

namespace {

using platform::Json;
using platform::Result;

// One text setting: its JSON key in its section and its environment variable.
struct Text {
  std::string_view key;
  const char* env;
  // A function instead of a member pointer, because the strings lie in nested structs. Lambdas
  // without captures convert to it, so the tables can be constexpr.
  std::string& (*field)(Config&);
};

constexpr std::array<Text, 4> kSMTP = {{
    {"Host", "EMAIL_SMTP_HOST", [](Config& c) -> std::string& { return c.Email.SMTP.Host; }},
    {"Port", "EMAIL_SMTP_PORT", [](Config& c) -> std::string& { return c.Email.SMTP.Port; }},
    {"User", "EMAIL_SMTP_USER", [](Config& c) -> std::string& { return c.Email.SMTP.User; }},
    {"Password", "EMAIL_SMTP_PASSWORD",
     [](Config& c) -> std::string& { return c.Email.SMTP.Password; }},
}};
constexpr Text kFrom = {"From", "EMAIL_FROM",
                        [](Config& c) -> std::string& { return c.Email.From; }};
constexpr std::array<Text, 1> kPDF = {{
    {"hostname", "PDF_HOSTNAME", [](Config& c) -> std::string& { return c.PDF.Hostname; }},
}};
constexpr std::array<Text, 2> kGitea = {{
    {"url", "GITEA_URL", [](Config& c) -> std::string& { return c.Gitea.URL; }},
    {"token", "GITEA_TOKEN", [](Config& c) -> std::string& { return c.Gitea.Token; }},
}};

// Bind switches on the index in this list. A section added here needs its own case there, or it is
// read as gitea.
constexpr std::array<std::string_view, 3> kSections = {"email", "pdf", "gitea"};
// Index 0 is the SMTP object and index 1 a plain text; Bind tells them apart by that index.
constexpr std::array<std::string_view, 2> kEmail = {"SMTP", kFrom.key};

template <size_t N>
Result<void> BindTexts(const Json& object, const std::array<Text, N>& texts, Config& c,
                       std::string_view what) {
  // Keeps the order of texts, so the index handed to the callback picks the matching field.
  std::array<std::string_view, N> keys;
  for (size_t i = 0; i < N; ++i) keys[i] = texts[i].key;
  return platform::BindObject(
      object, keys,
      [&](size_t i, const Json& value) {
        return platform::ReadText(value, texts[i].field(c), texts[i].key);
      },
      what);
}

Result<void> Bind(const Json& file, Config& c) {
  return platform::BindObject(file, kSections, [&](size_t section, const Json& value) {
    switch (section) {
      case 0:
        return platform::BindObject(
            value, kEmail,
            [&](size_t i, const Json& v) {
              if (i == 0) return BindTexts(v, kSMTP, c, "SMTP");
              return platform::ReadText(v, kFrom.field(c), kFrom.key);
            },
            "email");
      case 1:
        return BindTexts(value, kPDF, c, "pdf");
      default:
        return BindTexts(value, kGitea, c, "gitea");
    }
  });
}

// The reader quotes the text where it stopped ("; last read: '...'"), which
// may be part of a password or token.
std::string WithoutQuotedInput(std::string message) {
  const size_t start = message.find("; last read: '");
  if (start == std::string::npos) return message;
  // Searched from the end, since the quoted input may itself hold these words. "bad; last read:
  // 'x'; expected '}'" becomes "bad; expected '}'": the cut ends just after the closing quote.
  const size_t expected = message.rfind("'; expected ");
  if (expected != std::string::npos && expected > start) {
    return message.substr(0, start) + message.substr(expected + 1);
  }
  // With no expectation after the quote, everything from the quote on is dropped.
  return message.substr(0, start);
}

// The whole file, or nothing when there is none.
Result<std::optional<std::string>> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that does not exist counts as none; a lack of permission, for example, is an
    // error.
    if (errno == ENOENT) return std::nullopt;
    return platform::fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  }
  std::string text;
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return platform::fail(fmt::format("read {}: {}", path, std::strerror(error)));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

Result<void> Decode(const std::string& text, Config& c) {
  // Only the first value counts; a file without one ends before it.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return platform::fail("EOF");
  std::istringstream in(text);
  auto file = platform::ReadFirstJSON(in);
  if (!file) return platform::fail(WithoutQuotedInput(std::move(file.error().message)));
  // Fields are set as they are read, so c may be partly filled when this fails.
  return Bind(*file, c);
}

void Override(const Text& text, Config& c) {
  const char* value = std::getenv(text.env);
  // An empty variable counts as unset, so the environment can replace a value from the file but
  // not clear it.
  if (value != nullptr && *value != '\0') text.field(c) = value;
}

}  // namespace

std::optional<std::string> UserConfigDir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    // A relative path gives no directory at all; HOME is not tried instead.
    if (*xdg != '/') return std::nullopt;
    return xdg;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config";
  }
  return std::nullopt;
}

// An empty dir would lead to a path directly under the root, so callers have to handle a missing
// directory first.
std::string FilePath(std::string_view dir) {
  return platform::CleanPath(std::string(dir) + "/hourbook/config.json");
}

Result<Config> Load(const std::string& path) {
  Config c;
  const auto text = HB_TRY(ReadFile(path));
  if (text) HB_TRY(Decode(*text, c));
  // Runs with or without a file, so the environment alone can supply these settings.
  for (const Text& t : kSMTP) Override(t, c);
  Override(kFrom, c);
  for (const Text& t : kPDF) Override(t, c);
  for (const Text& t : kGitea) Override(t, c);
  return c;
}

}  // namespace config
