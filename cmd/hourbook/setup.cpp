/*
 * Builds the services for a run one after the other, each from the loaded configuration, and stops
 * at the first that fails. The adapters and the invoice service come last because they refer to
 * the clients built before them.
 */
#include "cmd/hourbook/setup.hpp"

#include <string>

namespace hourbook {

namespace {

// Logs and wraps the status in one step, so each check in inject can return directly.
std::unexpected<ExitStatus> failed(platform::Logger& log, const std::string& message, int status) {
  log.Error(message);
  return std::unexpected(ExitStatus{status});
}

}  // namespace

OrExit<std::unique_ptr<Services>> inject() {
  // Allocated on the heap so that the references between members stay valid when ownership passes
  // to the caller.
  auto s = std::make_unique<Services>();
  const auto dir = config::UserConfigDir();
  if (!dir) return failed(s->Log, "Unable to load config dir", 1);
  auto loaded = config::Load(config::FilePath(*dir));
  if (!loaded) return failed(s->Log, "Unable to parse config: " + loaded.error().message, 1);
  s->Config = std::move(*loaded);

  auto client = gitea::Client::New(s->Config.Gitea.URL, s->Config.Gitea.Token);
  if (!client) return failed(s->Log, "Unable connect to gitea: " + client.error().message, 2);
  s->Gitea.emplace(std::move(*client));

  auto converter = pdf::New(s->Config.PDF.Hostname);
  if (!converter) {
    return failed(s->Log, "Unable connect to gotenberg: " + converter.error().message, 3);
  }
  s->PDF.emplace(std::move(*converter));

  auto mailer = email::Service::New(s->Config.Email);
  if (!mailer) return failed(s->Log, "Unable setup mailer: " + mailer.error().message, 4);
  s->Mail.emplace(std::move(*mailer));

  s->GiteaListing.emplace(*s->Gitea);
  s->Conversion.emplace(*s->PDF);
  s->Invoice.emplace(invoice::New(*s->GiteaListing, *s->Conversion));
  return s;
}

}  // namespace hourbook
