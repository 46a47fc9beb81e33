#pragma once

#include <functional>
#include <string>

#include "mail/compose.hpp"
#include "mail/mail.hpp"
#include "mail/smtp.hpp"
#include "platform/error.hpp"

namespace mail {

// Sends mails from the configured sender through the configured SMTP server,
// over implicit TLS with a verified certificate. Holds no connection.
class Service {
 public:
  // Keeps the server and the sender of every mail ("Name <address>" or a
  // bare address); does no network input or output and checks nothing.
  static Service New(SMTPServer server, std::string from);
  // The same with the source of dates, Message-Id parts and boundaries fixed.
  static Service New(SMTPServer server, std::string from, std::function<Stamp()> stamps);
  // The same with the exchange's waits and the retries after a temporary
  // refusal (a 4xx reply before the message is accepted), up to waits.End.
  static Service New(SMTPServer server, std::string from, Waits waits, platform::RetryPolicy retry);

  // Reads every attachment to its end, checks the addresses, composes the
  // message and delivers it in one SMTP exchange on a connection of its own.
  // Nothing is sent when an attachment cannot be read or an address does not
  // parse; the error is that of the first step that failed. A temporary
  // refusal is tried again; giving up is marked gaveUp, as is a wait that ran
  // out.
  platform::Result<void> Send(const Mail& mail) const;

 private:
  Service(SMTPServer server, std::string from, std::function<Stamp()> stamps)
      : server_(std::move(server)), from_(std::move(from)), stamps_(std::move(stamps)) {}

  SMTPServer server_;
  std::string from_;
  std::function<Stamp()> stamps_;
  Waits waits_;
  platform::RetryPolicy retry_{.Waits = {}};  // none unless asked for
};

}  // namespace mail
