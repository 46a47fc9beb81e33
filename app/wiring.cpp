#include "app/wiring.hpp"

#include <string>

#include "app/bounds.hpp"
#include "app/console.hpp"
#include "platform/coredump.hpp"
#include "platform/http.hpp"

namespace app {

namespace {

std::unexpected<ExitStatus> Failed(const std::string& message, int status) {
  Log().Error(message);
  return std::unexpected(ExitStatus{status});
}

// Tells, without stopping the run, where its secrets are exposed, and keeps
// them out of core files from now on.
void GuardSecrets(const std::string& path, const config::Config& c) {
  if (const std::string exposed = config::ExposedSecrets(path); !exposed.empty()) {
    Log().Warn(exposed);
  }
  if (platform::InTheClear(c.Tracker.URL)) {
    Log().Warn(
        "the tracker URL uses plain http to a host beyond this machine: the token can be read on "
        "the way; use https");
  }
  if (auto forbidden = platform::ForbidCoreDumps(); !forbidden) {
    Log().Warn("core dumps stay on: " + forbidden.error().message);
  }
}

}  // namespace

OrExit<std::unique_ptr<Services>> inject() {
  auto s = std::make_unique<Services>();
  const auto dir = config::UserConfigDir();
  if (!dir) return Failed("Unable to load config dir", 1);
  const std::string path = config::FilePath(*dir);
  auto loaded = config::Load(path);
  if (!loaded) return Failed("Unable to parse config: " + loaded.error().message, 1);
  s->Config = std::move(*loaded);
  GuardSecrets(path, s->Config);
  RunBounds bounds = Bounds(s->Config.Limits);

  auto client = tracker::Client::New(s->Config.Tracker.URL, s->Config.Tracker.Token,
                                     std::move(bounds.Tracker));
  if (!client) {
    return Failed("Unable connect to gitea: " + client.error().message,
                  client.error().gaveUp ? kGaveUp : 2);
  }
  s->Tracker.emplace(std::move(*client));

  auto converter = convert::New(s->Config.Conversion.Hostname, std::move(bounds.Conversion));
  if (!converter) return Failed("Unable connect to gotenberg: " + converter.error().message, 3);
  s->Converter.emplace(std::move(*converter));

  s->Mail.emplace(mail::Service::New(s->Config.Mail.SMTP, s->Config.Mail.From,
                                     std::move(bounds.Mail), std::move(bounds.MailRetry)));
  s->Listing.emplace(*s->Tracker);
  s->Conversion.emplace(*s->Converter);
  s->Invoice.emplace(invoice::New(*s->Listing, *s->Conversion));
  return s;
}

}  // namespace app
