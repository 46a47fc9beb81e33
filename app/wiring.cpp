#include "app/wiring.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "app/console.hpp"

namespace app {

namespace {

std::unexpected<ExitStatus> Failed(const std::string& message, int status) {
  Log().Error(message);
  return std::unexpected(ExitStatus{status});
}

// How long a local browser may take for one document.
constexpr platform::Duration kConversionDeadline = std::chrono::minutes(5);

// Without a conversion server: the configured browser, or the first on PATH;
// otherwise what to set up.
std::expected<convert::Chromium, std::string> LocalBrowser(const config::Conversion& conversion,
                                                           platform::Duration deadline) {
  if (auto browser = convert::Chromium::Find(conversion.Chromium, deadline)) return *browser;
  if (!conversion.Chromium.empty()) {
    return std::unexpected(fmt::format(
        "no PDF converter: PDF_CHROMIUM (or \"chromium\" under \"pdf\") names {}, which is not "
        "an executable file",
        conversion.Chromium));
  }
  return std::unexpected(
      "no PDF converter: set PDF_HOSTNAME (or \"hostname\" under \"pdf\") to a Gotenberg server, "
      "or install chromium");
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

  if (const auto& conversion = s->Config.Conversion; !conversion.Hostname.empty()) {
    auto converter = convert::New(conversion.Hostname);
    if (!converter) return Failed("Unable connect to gotenberg: " + converter.error().message, 3);
    s->Converter.emplace(std::move(*converter));
    s->Conversion.emplace(*s->Converter);
  } else {
    auto browser = LocalBrowser(conversion, kConversionDeadline);
    if (!browser) return Failed(browser.error(), 3);
    s->Browser.emplace(std::move(*browser));
    s->Conversion.emplace(*s->Browser);
  }

  s->Mail.emplace(mail::Service::New(s->Config.Mail.SMTP, s->Config.Mail.From));
  s->Listing.emplace(*s->Tracker);
  s->Invoice.emplace(invoice::New(*s->Listing, *s->Conversion));
  return s;
}

}  // namespace app
