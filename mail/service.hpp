#pragma once

#include <functional>
#include <string>

#include "mail/compose.hpp"
#include "mail/mail.hpp"
#include "platform/error.hpp"

namespace mail {

// Sends mails from the configured sender through the configured SMTP server,
// over implicit TLS with a verified certificate. Holds no connection.
class Service {
 public:
  // Keeps cfg.From as the sender and the whole configuration; does no network
  // input or output, checks nothing and does not fail.
  static platform::Result<Service> New(Config cfg);
  // The same with the source of dates, Message-Id parts and boundaries fixed.
  static platform::Result<Service> New(Config cfg, std::function<Stamp()> stamps);

  // Reads every attachment to its end, checks the addresses, composes the
  // message and delivers it in one SMTP exchange on a connection of its own.
  // Nothing is sent when an attachment cannot be read or an address does not
  // parse; the error is that of the first step that failed.
  platform::Result<void> Send(const Mail& mail) const;

 private:
  Service(Config cfg, std::function<Stamp()> stamps)
      : from_(cfg.From), cfg_(std::move(cfg)), stamps_(std::move(stamps)) {}

  std::string from_;
  Config cfg_;
  std::function<Stamp()> stamps_;
};

}  // namespace mail
