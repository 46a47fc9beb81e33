#pragma once

// What the end-to-end tests of the create command share: a folder with a
// configuration and a request, the stand-ins it names, and runs of the built
// binary in it. Included by test sources that define HOURBOOK_BINARY.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/timepoint.hpp"
#include "tests/standins/gitea.hpp"
#include "tests/standins/gotenberg.hpp"
#include "tests/standins/smtp_standin.hpp"
#include "tests/support/process.hpp"

namespace create_world {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::Launch;
using testing_support::Outcome;
using testing_support::TempDir;

inline const std::string kBinary = HOURBOOK_BINARY;
constexpr const char* kToken = "gitea-t0ken-4711";
constexpr const char* kPassword = "smtp-passw0rd-0815";

// The variables that override the configuration file; no case inherits them.
inline const std::vector<std::string> kOverrides = {
    "EMAIL_SMTP_HOST", "EMAIL_SMTP_PORT", "EMAIL_SMTP_USER", "EMAIL_SMTP_PASSWORD", "EMAIL_FROM",
    "PDF_HOSTNAME",    "PDF_CHROMIUM",    "GITEA_URL",       "GITEA_TOKEN"};

// The regular expression that matches the text literally.
inline std::string literal(std::string_view text) {
  return RE2::QuoteMeta(re2::StringPiece(text.data(), text.size()));
}

// A message as the log line quotes it: quotes and backslashes escaped.
inline std::string logged(std::string_view msg) {
  std::string out;
  for (const char c : msg) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One structured log line; msg is a regular expression of the quoted text.
inline std::string logLine(std::string_view level, const std::string& msg) {
  return R"(time=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3})"
         R"((Z|[-+][0-9]{2}:[0-9]{2}) level=)" +
         std::string(level) + " msg=\"" + msg + "\"\n";
}

// The fatal line on standard error: local date and time, the message.
inline std::string fatalLine(const std::string& msg) {
  return "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} " + msg + "\n";
}

inline bool matches(const std::string& text, const std::string& pattern) {
  return RE2::FullMatch(text, RE2(pattern));
}

// A PDF whose bytes a text-mode copy or a cut would change: binary bytes,
// CR LF, and more than one read buffer's worth.
inline std::string fixedPdf() {
  std::string pdf = "%PDF-1.7\r\n%\xe2\xe3\xcf\xd3\r\n";
  for (uint32_t i = 0, x = 12345; pdf.size() < 300'000; ++i) {
    x = x * 1103515245 + 12345;
    pdf += static_cast<char>(x >> 24);
  }
  return pdf + "\n%%EOF\n";
}

inline std::string ago(std::chrono::hours hours) {
  const platform::Time now = platform::Now();
  return platform::FormatRFC3339({now.instant - hours, now.offset});
}

inline standins::TrackerIssue closedIssue(int64_t number, std::string title,
                                          const std::string& duration,
                                          std::chrono::hours closed_ago) {
  standins::TrackerIssue issue;
  issue.number = number;
  issue.title = std::move(title);
  issue.body = "```info\nduration: " + duration + "\n```\nErledigt wie besprochen.";
  issue.updated = ago(closed_ago);
  return issue;
}

inline json request(std::vector<std::string> repos) {
  return {
      {"Repos", repos},
      {"Creditor",
       {{"name", "Muster Software GmbH"},
        {"Address",
         {{"street", "Bahnhofstrasse"},
          {"number", "12"},
          {"zipCode", "8001"},
          {"place", "Zürich"},
          {"country", "CH"}}},
        {"contact", "rechnung@muster-software.ch"},
        {"iban", "CH44 3199 9123 0008 8901 2"}}},
      {"Debtor",
       {{"name", "Beispiel AG"},
        {"Address",
         {{"street", "Seeweg"},
          {"number", "3a"},
          {"zipCode", "6003"},
          {"place", "Luzern"},
          {"country", "CH"}}},
        {"contact", "buchhaltung@beispiel.ch"}}},
      {"MailTo", "buchhaltung@beispiel.ch"},
      {"DurationThreshold", 900000000000},
      {"HourlyRate", 120},
  };
}

// A folder with a configuration and a request, the two stand-ins it names,
// and runs of the binary in that folder.
class World {
 public:
  World() {
    tracker.repos["acme/website"] = {
        closedIssue(1, "Startseite überarbeiten", "1h", 2h),
        closedIssue(2, "Kontaktformular", "30min", 26h),
        closedIssue(3, "Tippfehler", "5min", 30h),
        closedIssue(4, "Längst verrechnet", "2h", 24h * 40),
    };
    tracker.repos["acme/api"] = {closedIssue(7, "Export als CSV", "2h 15min", 72h)};
    converter.pdf = fixedPdf();
    config = {
        {"email",
         {{"SMTP",
           {{"Host", "localhost"}, {"Port", "1"}, {"User", "hourbook"}, {"Password", kPassword}}},
          {"From", "Muster Software <rechnung@muster-software.ch>"}}},
        {"pdf", {{"hostname", converter.url()}}},
        {"gitea", {{"url", tracker.url()}, {"token", kToken}}},
    };
    fs::create_directories(configDir());
    dir.Write("request.json", request({"acme/website", "acme/api"}).dump());
  }

  std::string configDir() const { return dir.path() + "/config/hourbook"; }
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }

  // Runs hourbook create with the words after "create", behind launch.argv
  // when that names a wrapper; the configuration written first (unless
  // writeConfig is false). Checks that no output shows the token or the password.
  Outcome create(std::vector<std::string> words, Launch launch = {}, bool writeConfig = true) {
    if (writeConfig) dir.Write("config/hourbook/config.json", config.dump());
    launch.argv.insert(launch.argv.end(), {kBinary, "create"});
    launch.argv.insert(launch.argv.end(), words.begin(), words.end());
    for (const auto& [name, value] :
         {std::pair{"XDG_CONFIG_HOME", dir.path() + "/config"}, std::pair{"HOME", dir.path()}}) {
      if (std::ranges::find(launch.unset, name) == launch.unset.end()) {
        launch.env.try_emplace(name, value);
      }
    }
    launch.unset.insert(launch.unset.end(), kOverrides.begin(), kOverrides.end());
    launch.cwd = dir.path();
    Outcome outcome = testing_support::RunProcess(launch);
    for (const char* secret : {kToken, kPassword}) {
      EXPECT_THAT(outcome.out, testing::Not(testing::HasSubstr(secret)));
      EXPECT_THAT(outcome.err, testing::Not(testing::HasSubstr(secret)));
    }
    return outcome;
  }

  TempDir dir;
  standins::Gitea tracker{kToken};
  standins::Gotenberg converter;
  json config;
};

inline Launch stdoutTo(std::string file) {
  Launch launch;
  launch.stdout_file = std::move(file);
  return launch;
}

inline Launch onTerminal() {
  Launch launch;
  launch.stdout_terminal = true;
  return launch;
}

// The stand-in SMTP server's options: our login, then what a case changes.
inline testing_support::SmtpOptions smtpOptions(
    const std::function<void(testing_support::SmtpOptions&)>& change) {
  testing_support::SmtpOptions options;
  options.auth = std::string("hourbook:") + kPassword;
  if (change) change(options);
  return options;
}

// A World whose mail settings name a stand-in SMTP server that it trusts.
struct MailWorld : World {
  explicit MailWorld(const std::function<void(testing_support::SmtpOptions&)>& change = {})
      : smtp(smtpOptions(change)) {
    config["email"]["SMTP"]["Port"] = smtp.Port();
    trusting.env["SSL_CERT_FILE"] = smtp.CAFile();
  }
  testing_support::SmtpStandin smtp;
  Launch trusting;
};

}  // namespace create_world
