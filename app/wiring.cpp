/*
 * Builds what a run works with, from the configuration to the invoice service. inject stops at the
 * first failure: Failed logs the message and yields the exit status in one step, so the caller
 * gets a finished set of services or a status whose cause is already logged. Settings are checked
 * before the client that uses them is created. The adapters follow the clients they are given, and
 * the invoice service comes last because it is built from the adapters.
 */
#include "app/wiring.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "app/bounds.hpp"
#include "app/console.hpp"
#include "platform/coredump.hpp"
#include "platform/http.hpp"
#include "platform/url.hpp"

namespace app {

namespace {

std::unexpected<ExitStatus> Failed(const std::string& message, int status) {
  Log().Error(message);
  return std::unexpected(ExitStatus{status});
}

// Without a conversion server: the configured browser, or the first on PATH;
// otherwise what to set up.
std::expected<convert::Chromium, std::string> LocalBrowser(const config::Conversion& conversion,
                                                           const config::Limits& limits) {
  if (auto browser = convert::Chromium::Find(conversion.Chromium, limits.Conversion, limits.MaxPdf,
                                             "limits.maxPdf")) {
    return *browser;
  }
  // Find can also fail with a path configured; the message then names that path instead of
  // advising an installation.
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

// The message of a setting that a run needs and the configuration lacks.
std::string Unset(std::string_view what, std::string_view variable, std::string_view key,
                  const std::string& path) {
  return fmt::format("no {} configured: set {} or {} in {}", what, variable, key, path);
}

// The mail settings that sending needs, checked before anything is fetched.
std::optional<std::string> MissingMailSetting(const config::Mail& mail, const std::string& path) {
  if (mail.From.empty()) return Unset("sender", "EMAIL_FROM", R"("From" under "email")", path);
  if (mail.SMTP.Host.empty()) {
    return Unset("SMTP host", "EMAIL_SMTP_HOST", R"("Host" under "SMTP" under "email")", path);
  }
  return std::nullopt;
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

OrExit<std::unique_ptr<Services>> inject(const Needs& needs) {
  // On the heap, so that handing the pointer to the caller moves no member that another refers to.
  auto s = std::make_unique<Services>();
  const auto dir = config::UserConfigDir();
  if (!dir) return Failed("Unable to load config dir: " + config::NoConfigDirReason(), 1);
  const std::string path = config::FilePath(*dir);
  auto loaded = config::Load(path);
  if (!loaded) return Failed("Unable to parse config: " + loaded.error().message, 1);
  s->Config = std::move(*loaded);
  GuardSecrets(path, s->Config);
  // Each part is moved into one service below and must not be read after that.
  RunBounds bounds = Bounds(s->Config.Limits);
  // Before the tracker is contacted: with neither sender nor tracker URL set, a run that mails
  // ends with 1, not 2.
  if (needs.Mail) {
    if (auto missing = MissingMailSetting(s->Config.Mail, path)) return Failed(*missing, 1);
  }

  if (s->Config.Tracker.URL.empty()) {
    return Failed(Unset("tracker URL", "GITEA_URL", R"("url" under "gitea")", path), 2);
  }
  auto client = tracker::Client::New(s->Config.Tracker.URL, s->Config.Tracker.Token,
                                     std::move(bounds.Tracker));
  // An error with gaveUp set ends the run with kGaveUp instead of 2.
  if (!client) {
    return Failed("Unable connect to gitea: " + client.error().message,
                  client.error().gaveUp ? kGaveUp : 2);
  }
  s->Tracker.emplace(std::move(*client));

  // Also built for a run that does not mail; its host and sender are then unchecked and may be
  // empty.
  s->Mail.emplace(mail::Service::New(s->Config.Mail.SMTP, s->Config.Mail.From,
                                     std::move(bounds.Mail), std::move(bounds.MailRetry)));
  s->Listing.emplace(*s->Tracker);
  // Returning here keeps a run without conversion from failing for lack of a server or browser;
  // Conversion, Converter and Browser stay empty.
  if (!needs.Conversion) {
    s->Invoice.emplace(invoice::New(*s->Listing, s->NoConversion));
    return s;
  }
  // A hostname takes precedence over a configured browser, and a refused address is an error, not
  // a reason to try the browser.
  if (const auto& conversion = s->Config.Conversion; !conversion.Hostname.empty()) {
    auto converter = convert::New(conversion.Hostname, std::move(bounds.Conversion));
    if (!converter) return Failed("Unable connect to gotenberg: " + converter.error().message, 3);
    s->Converter.emplace(std::move(*converter));
    s->Conversion.emplace(*s->Converter, platform::RedactURL(conversion.Hostname));
  } else {
    auto browser = LocalBrowser(conversion, s->Config.Limits);
    if (!browser) return Failed(browser.error(), 3);
    s->Browser.emplace(std::move(*browser));
    s->Conversion.emplace(*s->Browser, "the local browser");
  }
  s->Invoice.emplace(invoice::New(*s->Listing, *s->Conversion));
  return s;
}

}  // namespace app
