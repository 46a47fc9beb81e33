#pragma once

#include <memory>
#include <optional>

#include "app/adapters.hpp"
#include "app/commands.hpp"
#include "app/config/config.hpp"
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
  std::optional<convert::Service> Converter;
  std::optional<mail::Service> Mail;
  std::optional<TrackerAdapter> Listing;
  std::optional<ConverterAdapter> Conversion;
  std::optional<invoice::Service> Invoice;
};

// The status of a run that gave up waiting or retrying: a later run may succeed.
constexpr int kGaveUp = 5;

// Finds and loads the configuration, warns of exposed secrets and turns off
// core dumps, connects the tracker client (which asks the tracker for its
// version) and builds the conversion, mail and invoice services with the
// run's bounds, in this order. The first failure is logged, and its exit
// status returned: 1 without configuration directory or with an unreadable
// configuration, 2 when the tracker client cannot be created (5 when it gave
// up waiting or retrying), 3 without conversion server.
OrExit<std::unique_ptr<Services>> inject();

}  // namespace app
