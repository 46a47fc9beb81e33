#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/mail.hpp"
#include "platform/error.hpp"

namespace app::config {

// Where the conversion server is.
struct PDF {
  std::string Hostname;  // base URL: scheme, host, optional port

  friend bool operator==(const PDF&, const PDF&) = default;
};

// Where the issue tracker is, and the access token for it.
struct Gitea {
  std::string URL;
  std::string Token;

  friend bool operator==(const Gitea&, const Gitea&) = default;
};

// The settings that stay the same from one invoice to the next.
struct Config {
  mail::Config Email;
  config::PDF PDF;
  config::Gitea Gitea;

  friend bool operator==(const Config&, const Config&) = default;
};

// The user's configuration directory: XDG_CONFIG_HOME when set and not empty
// (then it must be absolute), else HOME + "/.config" when HOME is not empty;
// none otherwise.
std::optional<std::string> UserConfigDir();

// The configuration file in that directory: <dir>/hourbook/config.json, cleaned.
std::string FilePath(std::string_view dir);

// Reads the configuration file at path (a missing file is an empty one) and
// then the environment overrides: EMAIL_SMTP_HOST, EMAIL_SMTP_PORT,
// EMAIL_SMTP_USER, EMAIL_SMTP_PASSWORD, EMAIL_FROM, PDF_HOSTNAME, GITEA_URL and
// GITEA_TOKEN, each replacing its value when set and not empty. No error text
// shows a value from the file.
platform::Result<Config> Load(const std::string& path);

}  // namespace app::config
