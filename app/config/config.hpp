#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mail/smtp.hpp"
#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace app::config {

// The configuration's sections, as the file names them.

// "gitea": where the issue tracker is, and the access token for it.
struct Tracker {
  std::string URL;
  std::string Token;

  friend bool operator==(const Tracker&, const Tracker&) = default;
};

// "pdf": where the conversion server is; without one, which local browser prints.
struct Conversion {
  std::string Hostname;  // base URL: scheme, host, optional port
  std::string Chromium;  // path of the browser; empty: chromium or chromium-browser on PATH

  friend bool operator==(const Conversion&, const Conversion&) = default;
};

// "email": the SMTP server ("SMTP") and the sender of every mail ("From").
struct Mail {
  mail::SMTPServer SMTP;
  std::string From;  // "Name <address>" or a bare address

  friend bool operator==(const Mail&, const Mail&) = default;
};

// "limits": how long a run waits and how much it takes in. Durations are
// written as texts such as "10s" or "30m", sizes as "64MB".
struct Limits {
  platform::Duration Connect = std::chrono::seconds(10);    // "connect": each connection
  platform::Duration Idle = std::chrono::seconds(30);       // "idle": < 1 KB moving this long
  platform::Duration Request = std::chrono::seconds(60);    // "request": each tracker request
  platform::Duration Conversion = std::chrono::minutes(5);  // "conversion": the PDF
  platform::Duration Run = std::chrono::minutes(30);        // "run": the whole run
  std::optional<platform::Duration> MailReply;              // "mailReply": every SMTP wait
  uint64_t MaxAnswer = uint64_t{64} << 20;                  // "maxAnswer": a tracker answer
  uint64_t MaxPdf = uint64_t{100} << 20;                    // "maxPdf": the PDF

  friend bool operator==(const Limits&, const Limits&) = default;
};

// The settings that stay the same from one invoice to the next.
struct Config {
  config::Mail Mail;
  config::Conversion Conversion;
  config::Tracker Tracker;
  config::Limits Limits;

  friend bool operator==(const Config&, const Config&) = default;
};

// The user's configuration directory: XDG_CONFIG_HOME when set and not empty
// (then it must be absolute), else HOME + "/.config" when HOME is not empty;
// none otherwise.
std::optional<std::string> UserConfigDir();

// Why there is no configuration directory: "XDG_CONFIG_HOME is a relative
// path ("config"): it must be absolute", or "neither XDG_CONFIG_HOME nor HOME
// is set".
std::string NoConfigDirReason();

// The configuration file in that directory: <dir>/hourbook/config.json, cleaned.
std::string FilePath(std::string_view dir);

// Reads the configuration file at path (a missing file is an empty one) and
// then the environment overrides: EMAIL_SMTP_HOST, EMAIL_SMTP_PORT,
// EMAIL_SMTP_USER, EMAIL_SMTP_PASSWORD, EMAIL_FROM, PDF_HOSTNAME, PDF_CHROMIUM,
// GITEA_URL and GITEA_TOKEN, each replacing its value when set and not empty,
// and the limits' HOURBOOK_CONNECT_TIMEOUT, HOURBOOK_IDLE_TIMEOUT,
// HOURBOOK_REQUEST_TIMEOUT, HOURBOOK_CONVERSION_TIMEOUT, HOURBOOK_RUN_TIMEOUT,
// HOURBOOK_SMTP_TIMEOUT, HOURBOOK_MAX_ANSWER and HOURBOOK_MAX_PDF. A limit
// that does not read as a positive duration or size is an error naming it.
// Errors of the content name the file: "<path>: EOF", and with the line and
// column where the grammar breaks, "<path>:3:14: invalid character ...". No
// error text shows a value from the file but a limit's.
platform::Result<Config> Load(const std::string& path);

// What the file at path gives away to other users: a warning when it holds a
// token or a password and others than its owner may read or write it; empty
// otherwise.
std::string ExposedSecrets(const std::string& path);

}  // namespace app::config
