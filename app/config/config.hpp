#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/smtp.hpp"
#include "platform/error.hpp"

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

// The settings that stay the same from one invoice to the next.
struct Config {
  config::Mail Mail;
  config::Conversion Conversion;
  config::Tracker Tracker;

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
// GITEA_URL and GITEA_TOKEN, each replacing its value when set and not empty.
// Errors of the content name the file: "<path>: EOF", and with the line and
// column where the grammar breaks, "<path>:3:14: invalid character ...". No
// error text shows a value from the file.
platform::Result<Config> Load(const std::string& path);

}  // namespace app::config
