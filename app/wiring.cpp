#include "app/wiring.hpp"

#include <string>

#include "app/console.hpp"

namespace app {

namespace {

std::unexpected<ExitStatus> Failed(const std::string& message, int status) {
  Log().Error(message);
  return std::unexpected(ExitStatus{status});
}

}  // namespace

OrExit<std::unique_ptr<Services>> inject() {
  auto s = std::make_unique<Services>();
  const auto dir = config::UserConfigDir();
  if (!dir) return Failed("Unable to load config dir", 1);
  auto loaded = config::Load(config::FilePath(*dir));
  if (!loaded) return Failed("Unable to parse config: " + loaded.error().message, 1);
  s->Config = std::move(*loaded);

  auto client = tracker::Client::New(s->Config.Tracker.URL, s->Config.Tracker.Token);
  if (!client) return Failed("Unable connect to gitea: " + client.error().message, 2);
  s->Tracker.emplace(std::move(*client));

  auto converter = convert::New(s->Config.Conversion.Hostname);
  if (!converter) return Failed("Unable connect to gotenberg: " + converter.error().message, 3);
  s->Converter.emplace(std::move(*converter));

  s->Mail.emplace(mail::Service::New(s->Config.Mail.SMTP, s->Config.Mail.From));
  s->Listing.emplace(*s->Tracker);
  s->Conversion.emplace(*s->Converter);
  s->Invoice.emplace(invoice::New(*s->Listing, *s->Conversion));
  return s;
}

}  // namespace app
