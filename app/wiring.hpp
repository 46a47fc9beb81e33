#pragma once

#include <memory>
#include <optional>

#include "app/adapters.hpp"
#include "app/commands.hpp"
#include "app/config/config.hpp"
#include "convert/chromium.hpp"
#include "convert/gotenberg.hpp"
#include "invoice/service.hpp"
#include "mail/service.hpp"
#include "tracker/client.hpp"

namespace app {

// What the create command works with, built once per run by inject. The
// invoice service refers to the members before it, so the whole stays where
// inject built it.
struct Services {
  config::Config Config;
  std::optional<tracker::Client> Tracker;
  std::optional<convert::Service> Converter;  // with a conversion server
  std::optional<convert::Chromium> Browser;   // without one
  std::optional<mail::Service> Mail;
  std::optional<TrackerAdapter> Listing;
  std::optional<ConverterAdapter> Conversion;
  NoConverter NoConversion;  // for a run that converts nothing
  std::optional<invoice::Service> Invoice;
};

// What a run of create needs beyond the configuration and the tracker.
struct Needs {
  bool Conversion = true;  // the conversion server: not for a preview or the HTML document
  bool Mail = false;       // a sender and an SMTP host, for -email
};

// Finds and loads the configuration, checks the mail settings when they are
// needed, connects the tracker client (which asks the tracker for its
// version) and builds the mail, conversion and invoice services, in this
// order. The first failure is logged, and its exit status returned: 1
// without configuration directory, with an unreadable configuration or
// without the sender or the SMTP host that mail needs; 2 without tracker URL
// or when the tracker client cannot be created; 3 without the conversion
// converter that is needed: the conversion server's address is refused, or
// without one no local browser is found.
OrExit<std::unique_ptr<Services>> inject(const Needs& needs = {});

}  // namespace app
