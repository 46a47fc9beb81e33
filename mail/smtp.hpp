#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/retry.hpp"
#include "platform/timepoint.hpp"

namespace mail {

// An SMTP server reached with TLS from the first byte (smtps).
struct SMTPServer {
  std::string Host;  // also the name its certificate must carry
  std::string Port;
  std::string User;  // empty: no login
  std::string Password;

  friend bool operator==(const SMTPServer&, const SMTPServer&) = default;
};

// How long each wait of an exchange may last: by default those of RFC 5321,
// section 4.5.3.2.
struct Waits {
  platform::Duration Connect = std::chrono::seconds(10);  // TCP and TLS
  platform::Duration Greeting = std::chrono::minutes(5);
  platform::Duration Command = std::chrono::minutes(5);  // EHLO, AUTH, MAIL, RCPT, QUIT
  platform::Duration DataStart = std::chrono::minutes(2);
  platform::Duration Block = std::chrono::minutes(3);  // each block of the message
  platform::Duration DataEnd = std::chrono::minutes(10);
  std::string Name = "RFC 5321";  // whose waits these are, for messages
  // Until DATA is sent the exchange also ends here, as when a run's time is
  // up; once the message is on its way it is never cut.
  std::optional<platform::Steady::time_point> End{};
  std::string EndName{};  // what End is, for messages

  // Every wait the same.
  static Waits All(platform::Duration wait, std::string name);
};

// Delivers one message (CR LF line ends) in one exchange: EHLO localhost (HELO
// if refused), AUTH PLAIN as User when the server lists AUTH, MAIL FROM sender,
// RCPT TO each recipient in order, DATA, QUIT. The certificate is verified
// (platform/tls.hpp). A refusal carries the server's reply; no error shows the
// password.
// A wait that runs out ends the exchange with an error marked gaveUp that
// names the wait. Once the whole message has gone, a missing reply is no
// proof either way: the error then says that the mail may have been delivered.
platform::Result<void> SendMail(const SMTPServer& server, std::string_view sender,
                                std::span<const std::string> recipients, std::string_view message,
                                const Waits& waits = {});

// SendMail as one try of several: a 4xx reply before the server accepted the
// message is transient.
platform::Attempt TryMail(const SMTPServer& server, std::string_view sender,
                          std::span<const std::string> recipients, std::string_view message,
                          const Waits& waits);

}  // namespace mail
