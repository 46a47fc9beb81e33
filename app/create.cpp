#include "app/create.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "app/console.hpp"
#include "app/delivery.hpp"
#include "app/preview.hpp"
#include "app/wiring.hpp"
#include "invoice/document.hpp"
#include "invoice/window.hpp"
#include "platform/fatal.hpp"
#include "platform/quote.hpp"
#include "platform/reader.hpp"
#include "qrbill/rules.hpp"

namespace app {

namespace {

// What a run of create makes.
enum class Outcome { Delivered, Preview, Document };

// The parties as the QR bill must carry them; refused before the tracker is asked.
platform::Result<void> CheckParties(const invoice::Request& request) {
  HB_TRY(qrbill::CheckParty(request.Creditor, qrbill::Role::Creditor));
  if (request.Debtor) HB_TRY(qrbill::CheckParty(*request.Debtor, qrbill::Role::Debtor));
  return {};
}

// The options that cannot go together; a message for standard error.
std::optional<std::string> ConflictingOptions(const CreateFlags& flags) {
  if (flags.DryRun && !flags.HTML.empty()) return "-n and -html cannot go together: choose one";
  if (!flags.DryRun && flags.HTML.empty()) return std::nullopt;
  if (flags.Email || !flags.Output.empty()) {
    return fmt::format("{} makes no invoice to deliver: leave out {}",
                       flags.DryRun ? "-n" : "-html", flags.Email ? "-email" : "-o");
  }
  return std::nullopt;
}

// The billing window: the month of -month, else the month before now.
OrExit<invoice::Window> ChooseWindow(const CreateFlags& flags, const platform::Time& now) {
  if (flags.Month.empty()) return invoice::LastMonth(now);
  auto window = invoice::EndedMonth(flags.Month, now);
  if (!window) {
    Tell(fmt::format("-month {}: {}", platform::Quote(flags.Month), window.error().message));
    return std::unexpected(ExitStatus{2});
  }
  return *window;
}

// Whether both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

ExitStatus GenerationFailed(const platform::Error& error) {
  Log().Error("Error while generating invoice: " + error.message);
  return ExitStatus{1};
}

ExitStatus NothingToBill() {
  Log().Info("no suitable issues to be billed");
  return ExitStatus{0};
}

// Where the delivery took the invoice, as the summary says it.
std::string Destination(const Delivery& delivery, const invoice::Request& request) {
  switch (delivery.channel) {
    case Delivery::Channel::Mail:
      return "mailed to " + request.MailTo;
    case Delivery::Channel::File:
      return "written to " + delivery.path;
    case Delivery::Channel::StandardOutput:
      break;
  }
  return "written to standard output";
}

// The status line while the delivery reads the PDF.
void ShowDelivery(const Delivery& delivery, const invoice::Request& request) {
  switch (delivery.channel) {
    case Delivery::Channel::Mail:
      return Progress("sending the invoice to " + request.MailTo + "…");
    case Delivery::Channel::File:
      return Progress("writing " + delivery.path + "…");
    case Delivery::Channel::StandardOutput:
      return Progress("writing the PDF to standard output…");
  }
}

}  // namespace

OrExit<invoice::Request> parseRequest(Arguments arguments) {
  if (arguments.empty()) {
    Tell("please specify request file");
    return std::unexpected(ExitStatus{2});
  }
  const std::string& name = arguments.front();
  auto file = platform::FileReader::Open(name);
  if (!file) {
    return std::unexpected(
        Fatal(fmt::format("can't open file: {} {}", name, file.error().message)));
  }
  auto request = invoice::FromJSON(*file);
  if (!request) {
    return std::unexpected(
        Fatal(fmt::format("can't parse file: {} {}", name, request.error().message)));
  }
  return std::move(*request);
}

ExitStatus create(Arguments arguments, std::any& config) {
  const auto* flags = std::any_cast<CreateFlags>(&config);
  if (flags == nullptr) platform::Abort("invalid config injected");
  // Everything the command line decides is checked before anything is read.
  if (arguments.empty()) return parseRequest(arguments).error();
  if (const auto conflict = ConflictingOptions(*flags)) {
    Tell(*conflict);
    return ExitStatus{2};
  }
  const platform::Time now = platform::Now();
  const auto window = ChooseWindow(*flags, now);
  if (!window) return window.error();
  const Outcome outcome = flags->DryRun          ? Outcome::Preview
                          : !flags->HTML.empty() ? Outcome::Document
                                                 : Outcome::Delivered;

  const auto request = parseRequest(arguments);
  if (!request) return request.error();
  const Delivery delivery = Delivery::Choose(flags->Email, flags->Output);
  if (outcome == Outcome::Delivered) {
    if (auto ok = CheckDelivery(delivery, arguments.front()); !ok) return ok.error();
  }
  if (outcome == Outcome::Document) {
    if (SameFile(flags->HTML, arguments.front())) {
      return Fatal(fmt::format("the HTML file {} is the request file: give -html another name",
                               flags->HTML));
    }
    if (auto ok = CheckFolder(flags->HTML); !ok) return Fatal(ok.error().message);
  }
  auto services = inject(
      {.Conversion = outcome == Outcome::Delivered,
       .Mail = outcome == Outcome::Delivered && delivery.channel == Delivery::Channel::Mail});
  if (!services) return services.error();
  Services& s = **services;

  const auto repos = request->GetRepos();
  if (!repos) {
    Tell(fmt::format("could not get repos: {}", repos.error().message));
    return ExitStatus{1};
  }
  if (auto ok = CheckParties(*request); !ok) return GenerationFailed(ok.error());
  const qrbill::Party* debtor = request->Debtor ? &*request->Debtor : nullptr;

  if (outcome != Outcome::Delivered) {
    auto report = s.Invoice->MakeReport(request->Creditor, debtor, request->DurationThreshold,
                                        request->HourlyRate, *repos, *window);
    if (!report) return GenerationFailed(report.error());
    if (outcome == Outcome::Preview) {
      EndProgress();
      Say(PreviewTable(*report, *window, now));
      return ExitStatus{0};
    }
    if (report->TotalDuration() <= platform::Duration::zero()) return NothingToBill();
    auto html = invoice::ToHTML(*report);
    if (!html) return GenerationFailed(html.error());
    Progress("writing " + flags->HTML + "…");
    if (auto written = WriteWholeFile(flags->HTML, *html); !written) {
      Log().Error("Error while writing the HTML document: " + written.error().message);
      return ExitStatus{1};
    }
    EndProgress();
    Log().Info(Summary(*report, "its HTML document written to " + flags->HTML));
    return ExitStatus{0};
  }

  auto generated = s.Invoice->Generate(request->Creditor, debtor, request->DurationThreshold,
                                       request->HourlyRate, *repos, *window);
  if (!generated) return GenerationFailed(generated.error());
  if (generated->Report.TotalDuration() <= platform::Duration::zero()) return NothingToBill();
  ShowDelivery(delivery, *request);
  const ExitStatus delivered = Deliver(delivery, s, *request, *generated->Document);
  EndProgress();
  if (delivered.code == 0) Log().Info(Summary(generated->Report, Destination(delivery, *request)));
  return delivered;
}

}  // namespace app
