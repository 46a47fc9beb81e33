#include "app/wiring.hpp"

#include <string>

namespace app {

namespace {

std::unexpected<ExitStatus> Failed(platform::Logger& log, const std::string& message, int status) {
  log.Error(message);
  return std::unexpected(ExitStatus{status});
}

}  // namespace

OrExit<std::unique_ptr<Services>> inject() {
  auto s = std::make_unique<Services>();
  const auto dir = config::UserConfigDir();
  if (!dir) return Failed(s->Log, "Unable to load config dir", 1);
  auto loaded = config::Load(config::FilePath(*dir));
  if (!loaded) return Failed(s->Log, "Unable to parse config: " + loaded.error().message, 1);
  s->Config = std::move(*loaded);

  auto client = tracker::Client::New(s->Config.Gitea.URL, s->Config.Gitea.Token);
  if (!client) return Failed(s->Log, "Unable connect to gitea: " + client.error().message, 2);
  s->Gitea.emplace(std::move(*client));

  auto converter = convert::New(s->Config.PDF.Hostname);
  if (!converter) {
    return Failed(s->Log, "Unable connect to gotenberg: " + converter.error().message, 3);
  }
  s->PDF.emplace(std::move(*converter));

  auto mailer = mail::Service::New(s->Config.Email);
  if (!mailer) return Failed(s->Log, "Unable setup mailer: " + mailer.error().message, 4);
  s->Mail.emplace(std::move(*mailer));

  s->Listing.emplace(*s->Gitea);
  s->Conversion.emplace(*s->PDF);
  s->Invoice.emplace(invoice::New(*s->Listing, *s->Conversion));
  return s;
}

}  // namespace app
