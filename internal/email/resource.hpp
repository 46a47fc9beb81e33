#pragma once

#include <string>

namespace email {

// How to reach the SMTP server: implicit TLS to Host:Port, login as User.
struct SMTPConfig {
  std::string Host;  // also the name the server's certificate must carry
  std::string Port;  // as text, for example "465"
  std::string User;
  std::string Password;

  friend bool operator==(const SMTPConfig&, const SMTPConfig&) = default;
};

// The mail section of the configuration.
struct Config {
  SMTPConfig SMTP;
  std::string From;  // sender of every mail: "Name <address>" or a bare address

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace email
