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
  std::optional<invoice::Service> Invoice;
};

// Finds and loads the configuration, connects the tracker client (which asks
// the tracker for its version) and builds the conversion, mail and invoice
// services, in this order. The first failure is logged, and its exit status
// returned: 1 without configuration directory or with an unreadable
// configuration, 2 when the tracker client cannot be created, 3 when there is
// no converter: the conversion server's address is refused, or without one no
// local browser is found.
OrExit<std::unique_ptr<Services>> inject();

}  // namespace app
