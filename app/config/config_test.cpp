/*
 * Checks where the configuration is looked for, what Load makes of files and variables, and what
 * its errors say. Each test works in a temporary directory and calls Use to put the process
 * environment into a known state; the fixture saves the real values before and puts them back
 * after. In the case table, {root} stands for the temporary directory, whose path is known only
 * when a case runs, and it is filled in for variables, paths and error texts. The environment
 * belongs to the whole process, so these tests must not run at the same time in several threads.
 */
#include "app/config/config.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/process.hpp"

namespace app::config {
namespace {

namespace fs = std::filesystem;

// Every variable that Load and UserConfigDir read, cleared for each case and
// restored afterwards.
class Environment : public ::testing::Test {
 protected:
  // A variable that the code under test starts to read must be added here; otherwise a value from
  // the machine that runs the tests reaches the cases.
  static constexpr const char* kNames[] = {
      "XDG_CONFIG_HOME",     "HOME",       "EMAIL_SMTP_HOST", "EMAIL_SMTP_PORT", "EMAIL_SMTP_USER",
      "EMAIL_SMTP_PASSWORD", "EMAIL_FROM", "PDF_HOSTNAME",    "PDF_CHROMIUM",    "GITEA_URL",
      "GITEA_TOKEN"};

  // Only saves; the clearing is done by Use. An unset variable gets no entry, while an empty one
  // is saved as an empty text, so TearDown can tell the two apart.
  void SetUp() override {
    for (const char* name : kNames) {
      if (const char* value = getenv(name)) saved_[name] = value;
    }
  }
  void TearDown() override {
    for (const char* name : kNames) {
      const auto it = saved_.find(name);
      if (it == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  // Clears the listed variables first, so that nothing from the case before stays, then sets the
  // given ones. A name outside kNames would be set but neither cleared nor restored.
  static void Use(const std::map<std::string, std::string>& env, const std::string& root) {
    for (const char* name : kNames) unsetenv(name);
    // The pair is copied because value is edited while env is const; 6 is the length of {root},
    // and only its first occurrence is replaced.
    for (auto [name, value] : env) {
      if (const size_t at = value.find("{root}"); at != value.npos) value.replace(at, 6, root);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }

 private:
  std::map<std::string, std::string> saved_;
};

// The record that kFullFile and kFullEnv both describe: a change of one value has to be made in
// all three. No two fields share a value, so a setting read into the wrong field shows.
Config Full() {
  Config c;
  c.Mail = {.SMTP = {.Host = "smtp.example.ch", .Port = "465", .User = "anna", .Password = "pw"},
            .From = "Anna <anna@example.ch>"};
  c.Conversion.Hostname = "http://gotenberg:3000";
  c.Conversion.Chromium = "/opt/chromium/chrome";
  c.Tracker = {.URL = "https://git.example.ch", .Token = "tok"};
  return c;
}

constexpr const char* kFullFile = R"({"email": {"SMTP": {"Host": "smtp.example.ch", "Port": "465",
  "User": "anna", "Password": "pw"}, "From": "Anna <anna@example.ch>"},
  "pdf": {"hostname": "http://gotenberg:3000", "chromium": "/opt/chromium/chrome"},
  "gitea": {"url": "https://git.example.ch", "token": "tok"}})";

const std::map<std::string, std::string> kFullEnv = {
    {"EMAIL_SMTP_HOST", "smtp.example.ch"},
    {"EMAIL_SMTP_PORT", "465"},
    {"EMAIL_SMTP_USER", "anna"},
    {"EMAIL_SMTP_PASSWORD", "pw"},
    {"EMAIL_FROM", "Anna <anna@example.ch>"},
    {"PDF_HOSTNAME", "http://gotenberg:3000"},
    {"PDF_CHROMIUM", "/opt/chromium/chrome"},
    {"GITEA_URL", "https://git.example.ch"},
    {"GITEA_TOKEN", "tok"},
};

// Takes env by value, so the caller's map stays unchanged; a name in both maps gets the value from
// more.
std::map<std::string, std::string> With(std::map<std::string, std::string> env,
                                        const std::map<std::string, std::string>& more) {
  for (const auto& [name, value] : more) env[name] = value;
  return env;
}

Config WithHostname(const char* hostname) {
  Config c;
  c.Conversion.Hostname = hostname;
  return c;
}

// Each case finds the directory, builds the path and loads the file, in that order. A case without
// a path stops after the first step, and its file, content and expected result are not looked at.
TEST_F(Environment, FindsAndLoadsTheConfiguration) {
  const std::map<std::string, std::string> xdg = {{"XDG_CONFIG_HOME", "{root}/xdg"}};
  const std::string at_xdg = "{root}/xdg/hourbook/config.json";
  enum class File { kNone, kText, kDirectory };
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> path;  // where the rule puts the file; none: no directory
    File file;
    std::string content;
    platform::Result<Config> expected;
  };
  using platform::fail;
  // Columns count from 1: in the broken JSON, the second line has two spaces, a brace, ten
  // characters of quoted key, a colon and a space before the stray brace. That makes 15, so the
  // error says 2:16.
  const Case cases[] = {
      {"relative XDG with HOME set",
       {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "{root}"}},
       std::nullopt,
       File::kNone,
       "",
       Config{}},
      {"neither variable", {}, std::nullopt, File::kNone, "", Config{}},
      {"HOME empty", {{"HOME", ""}}, std::nullopt, File::kNone, "", Config{}},
      {"empty XDG, HOME set",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "{root}/home"}},
       "{root}/home/.config/hourbook/config.json",
       File::kText,
       kFullFile,
       Full()},
      {"XDG with a trailing slash",
       {{"XDG_CONFIG_HOME", "{root}/xdg/"}},
       at_xdg,
       File::kText,
       kFullFile,
       Full()},
      {"XDG with dot elements",
       {{"XDG_CONFIG_HOME", "{root}//xdg/./etc/../"}},
       at_xdg,
       File::kText,
       kFullFile,
       Full()},
      {"no file: empty record", xdg, at_xdg, File::kNone, "", Config{}},
      {"no file: the environment alone", With(xdg, kFullEnv), at_xdg, File::kNone, "", Full()},
      {"empty file", xdg, at_xdg, File::kText, "", fail(at_xdg + ": EOF")},
      {"blank file", xdg, at_xdg, File::kText, " \n\t\r\n", fail(at_xdg + ": EOF")},
      {"port as a number", xdg, at_xdg, File::kText, R"({"email": {"SMTP": {"Port": 465}}})",
       fail(at_xdg + ": Port holds a number where a string belongs")},
      {"section of the wrong type", xdg, at_xdg, File::kText, R"({"pdf": "gotenberg"})",
       fail(at_xdg + ": pdf holds a string where an object belongs")},
      {"keys in other letter cases", xdg, at_xdg, File::kText,
       R"({"EMAIL": {"Smtp": {"host": "smtp.example.ch", "PORT": "465", "user": "anna",
         "password": "pw"}, "from": "Anna <anna@example.ch>"}, "PDF": {"HostName":
         "http://gotenberg:3000", "Chromium": "/opt/chromium/chrome"}, "Gitea": {"URL": "https://git.example.ch", "Token": "tok"}})",
       Full()},
      {"extra keys and nulls", xdg, at_xdg, File::kText,
       R"({"pdf": {"hostname": "http://g", "timeout": 30}, "gitea": null, "logging": [1]})",
       WithHostname("http://g")},
      {"a later key wins", xdg, at_xdg, File::kText,
       R"({"pdf": {"hostname": "http://a", "HOSTNAME": "http://b"}})", WithHostname("http://b")},
      {"a repeated section is read over the first", xdg, at_xdg, File::kText,
       R"({"gitea": {"url": "https://a", "token": "tok"}, "gitea": {"url": "https://b"},
         "Gitea": {"URL": "https://git.example.ch"}})",
       [] {
         // The URL ends as the third section's, while the token, given only in the first, stays: a
         // repeated section does not reset the record.
         Config c;
         c.Tracker = {.URL = "https://git.example.ch", .Token = "tok"};
         return c;
       }()},
      {"broken JSON, told as the reader sees it, with its line and column", xdg, at_xdg,
       File::kText, "{\"pdf\":\n  {\"hostname\": }}",
       fail(at_xdg + ":2:16: invalid character '}' looking for beginning of value")},
      {"cut off", xdg, at_xdg, File::kText, "{\"pdf\":\n", fail(at_xdg + ":2:1: unexpected EOF")},
      {"only the first value counts", xdg, at_xdg, File::kText,
       R"({"pdf": {"hostname": "http://g"}} {"pdf": 1} trailing)", WithHostname("http://g")},
      {"environment over the file", With(xdg, {{"PDF_HOSTNAME", "http://env:3000"}}), at_xdg,
       File::kText, R"({"pdf": {"hostname": "http://file:3000"}})",
       WithHostname("http://env:3000")},
      {"empty variable keeps the file's value", With(xdg, {{"PDF_HOSTNAME", ""}}), at_xdg,
       File::kText, R"({"pdf": {"hostname": "http://file:3000"}})",
       WithHostname("http://file:3000")},
      {"variables unchanged", With(xdg, {{"GITEA_TOKEN", " $HOME \"x\" "}}), at_xdg, File::kNone,
       "",
       [] {
         // Spaces, quotes and the dollar sign arrive as they are: nothing is trimmed or expanded.
         Config c;
         c.Tracker.Token = " $HOME \"x\" ";
         return c;
       }()},
      {"a directory as the file", xdg, at_xdg, File::kDirectory, "",
       fail("read {root}/xdg/hourbook/config.json: Is a directory")},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so no case finds the file of another.
    const testing_support::TempDir root;
    const auto expand = [&](std::string text) {
      if (const size_t at = text.find("{root}"); at != text.npos) text.replace(at, 6, root.path());
      return text;
    };
    Use(c.env, root.path());
    const auto dir = UserConfigDir();
    if (!c.path) {
      EXPECT_EQ(dir, std::nullopt) << c.name;
      continue;
    }
    // A failure here ends the whole test, not just the case, because dir is dereferenced next; a
    // failed EXPECT lets the other cases go on.
    ASSERT_TRUE(dir) << c.name;
    const std::string path = FilePath(*dir);
    EXPECT_EQ(path, expand(*c.path)) << c.name;
    // For a case without a file the parent directories are missing too, and Load must still
    // succeed.
    if (c.file != File::kNone) fs::create_directories(fs::path(path).parent_path());
    if (c.file == File::kText) root.Write(fs::relative(path, root.path()), c.content);
    if (c.file == File::kDirectory) fs::create_directory(path);

    const auto config = Load(path);
    if (c.expected) {
      ASSERT_TRUE(config) << c.name << ": " << config.error().message;
      EXPECT_EQ(*config, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(config) << c.name;
      EXPECT_EQ(config.error().message, expand(c.expected.error().message)) << c.name;
    }
  }
}

TEST_F(Environment, SaysWhyThereIsNoConfigurationDirectory) {
  const testing_support::TempDir root;
  // HOME is usable here, so a relative XDG_CONFIG_HOME is shown to be reason enough by itself.
  Use({{"XDG_CONFIG_HOME", "config"}, {"HOME", "{root}"}}, root.path());
  EXPECT_EQ(NoConfigDirReason(),
            "XDG_CONFIG_HOME is a relative path (\"config\"): it must be absolute");
  Use({}, root.path());
  EXPECT_EQ(NoConfigDirReason(), "neither XDG_CONFIG_HOME nor HOME is set");
}

// The texts in the loop break the grammar in different ways near the value: cut off inside the
// string, a control character, a missing brace, a missing comma, missing quotes. The search is for
// hunter without its digit, so an error that shows only part of the value fails the test as well.
TEST_F(Environment, ErrorsNeverShowSecrets) {
  const testing_support::TempDir root;
  Use({}, root.path());
  for (const char* content : {
           R"({"email": {"SMTP": {"Password": "hunter2)",
           "{\"gitea\": {\"token\": \"hunter2\x01\"}}",
           R"({"gitea": {"token": "hunter2"})",
           R"({"gitea": {"token": "hunter2" "url": ""}})",
           R"({"gitea": {"token": hunter2}})",
       }) {
    const auto config = Load(root.Write("config.json", content));
    ASSERT_FALSE(config) << content;
    EXPECT_THAT(config.error().message, ::testing::Not(::testing::HasSubstr("hunter")))
        << config.error().message;
  }
  // An ill-formed byte in a text reads as U+FFFD rather than failing.
  const auto replaced =
      Load(root.Write("config.json", "{\"gitea\": {\"token\": \"hunter2\xfe\"}}"));
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->Tracker.Token, "hunter2\uFFFD");
  // A number beyond a double.
  const auto overflow = Load(root.Write("config.json", R"({"gitea": {"token": 31415926e999}})"));
  ASSERT_FALSE(overflow);
  // Only the digits are looked for; whether the error speaks of the number's size or of its type
  // is left open.
  EXPECT_THAT(overflow.error().message, ::testing::Not(::testing::HasSubstr("31415926")));
}

}  // namespace
}  // namespace app::config
