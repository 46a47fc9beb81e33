#pragma once

#include <memory>
#include <optional>

#include "cmd/hourbook/adapters.hpp"
#include "cmd/hourbook/cmd.hpp"
#include "internal/config/config.hpp"
#include "internal/email/send.hpp"
#include "internal/gitea/client.hpp"
#include "internal/pdf/pdf.hpp"
#include "pkg/invoice/resource.hpp"
#include "platform/log.hpp"

namespace hourbook {

// What the create command works with, built once per run by inject. The
// invoice service refers to the members before it, so the whole stays where
// inject built it.
struct Services {
  platform::Logger Log;
  config::Config Config;
  std::optional<gitea::Client> Gitea;
  std::optional<pdf::Service> PDF;
  std::optional<email::Service> Mail;
  std::optional<giteaAdapter> GiteaListing;
  std::optional<pdfAdapter> Conversion;
  std::optional<invoice::Service> Invoice;
};

// Builds the logger, finds and loads the configuration, connects the tracker
// client (which asks the tracker for its version) and builds the PDF, mail and
// invoice services, in this order. The first failure is logged, and its exit
// status returned: 1 without configuration directory or with an unreadable
// configuration, 2 when the tracker client cannot be created, 3 without
// conversion server, 4 when the mail service cannot be created.
OrExit<std::unique_ptr<Services>> inject();

}  // namespace hourbook
