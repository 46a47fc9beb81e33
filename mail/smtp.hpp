#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace mail {

// An SMTP server reached with TLS from the first byte (smtps).
struct SMTPServer {
  std::string Host;  // also the name its certificate must carry
  std::string Port;
  std::string User;  // empty: no login
  std::string Password;

  friend bool operator==(const SMTPServer&, const SMTPServer&) = default;
};

// Delivers one message (CR LF line ends) in one exchange: EHLO localhost (HELO
// if refused), AUTH PLAIN as User when the server lists AUTH, MAIL FROM sender,
// RCPT TO each recipient in order, DATA, QUIT. The certificate is verified
// (platform/tls.hpp). A refusal carries the server's reply; no error shows the
// password.
platform::Result<void> SendMail(const SMTPServer& server, std::string_view sender,
                                std::span<const std::string> recipients, std::string_view message);

}  // namespace mail
