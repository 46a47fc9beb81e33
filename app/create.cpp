/*
 * Turns a parsed command line and a request file into one of three results: a preview table, an
 * HTML document or a delivered PDF. create checks the options and the month first, then reads the
 * request, then checks the destination, and only after that sets up the services. What has passed
 * is bundled by reference in a Job, which one of three functions carries out. ChooseWindow,
 * parseRequest and the destination checks report their own failures, so create only passes their
 * status on.
 */
#include "app/create.hpp"

#include <fmt/format.h>

#include "app/console.hpp"
#include "app/delivery.hpp"
#include "app/preview.hpp"
#include "app/wiring.hpp"
#include "invoice/document.hpp"
#include "invoice/window.hpp"
#include "platform/atomicfile.hpp"
#include "platform/fatal.hpp"
#include "platform/file.hpp"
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
  // A request without a debtor is valid, so there is nothing to check then.
  if (request.Debtor) HB_TRY(qrbill::CheckParty(*request.Debtor, qrbill::Role::Debtor));
  return {};
}

// The options that cannot go together; a message for standard error.
std::optional<std::string> ConflictingOptions(const CreateFlags& flags) {
  if (flags.DryRun && !flags.HTML.empty()) return "-n and -html cannot go together: choose one";
  // A plain PDF run may name both -email and -o; Delivery::Choose then settles it in favour of
  // mail.
  if (!flags.DryRun && flags.HTML.empty()) return std::nullopt;
  if (flags.Email || !flags.Output.empty()) {
    // One option is named at a time: with -n, -email and -o together the message asks to leave out
    // -email, and -o comes up only on the next run.
    return fmt::format("{} makes no invoice to deliver: leave out {}",
                       flags.DryRun ? "-n" : "-html", flags.Email ? "-email" : "-o");
  }
  return std::nullopt;
}

// The billing window: the month of -month, else the month before now.
OrExit<invoice::Window> ChooseWindow(const CreateFlags& flags, const platform::Time& now) {
  if (flags.Month.empty()) return invoice::LastMonth(now);
  auto window = invoice::EndedMonth(flags.Month, now);
  // A month that is refused counts as a usage error, hence status 2 and a plain line instead of a
  // log entry.
  if (!window) {
    Tell(fmt::format("-month {}: {}", platform::Quote(flags.Month), window.error().message));
    return std::unexpected(ExitStatus{2});
  }
  return *window;
}

// Shared by all three outcomes and by the party check, so these failures have the same log
// wording. An error that gave up waiting or retrying keeps its own status, which lets a calling
// script tell it from a plain failure.
ExitStatus GenerationFailed(const platform::Error& error) {
  Log().Error("Error while generating invoice: " + error.message);
  return ExitStatus{error.gaveUp ? kGaveUp : 1};
}

// Having nothing to bill is a success with status 0, but no document is written or delivered.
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
  // Progress writes to standard error, so even the standard output case adds no bytes to the PDF.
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
  // The move hands the parsed request over; returning *request as it stands would copy it.
  return std::move(*request);
}

namespace {

// What the run works on once the command line and the request have passed.
struct Job {
  // The members only refer to objects that live in create or in its config, so a Job must not
  // outlive that call. Their order matters, because create fills them by position.
  const CreateFlags& flags;
  const invoice::Request& request;
  const std::vector<invoice::Repo>& repos;
  const invoice::Window& window;
  const platform::Time& now;
  Services& services;

  // Null stands for a request without a debtor; otherwise the pointer leads into the request and
  // lives as long as it does.
  const qrbill::Party* debtor() const { return request.Debtor ? &*request.Debtor : nullptr; }
  platform::Result<invoice::Report> report() const {
    return services.Invoice->MakeReport(request.Creditor, debtor(), request.DurationThreshold,
                                        request.HourlyRate, repos, window, request.Terms);
  }
};

// -n: the table on standard output.
ExitStatus Preview(const Job& job) {
  const auto report = job.report();
  if (!report) return GenerationFailed(report.error());
  // Say does not clear the status line as the log does, so it is cleared here before the table
  // reaches a terminal that shows both streams.
  EndProgress();
  // There is no test for an empty bill here: the table is printed even when its total is zero.
  Say(PreviewTable(*report, job.window, job.now));
  return ExitStatus{0};
}

// -html: the document into its file.
ExitStatus WriteDocument(const Job& job) {
  const invoice::Request& request = job.request;
  auto rendered =
      job.services.Invoice->Render(request.Creditor, job.debtor(), request.DurationThreshold,
                                   request.HourlyRate, job.repos, job.window, request.Terms);
  if (!rendered) return GenerationFailed(rendered.error());
  // Points at the report inside rendered, which stays intact when the next step moves only the
  // document out.
  const invoice::Report* const report = &rendered->Report;
  if (report->TotalDuration() <= platform::Duration::zero()) return NothingToBill();
  const std::vector<std::string> pieces = std::move(rendered->Document).Pieces();
  const std::string& path = job.flags.HTML;
  Progress("writing " + path + "…");
  if (auto written = platform::WriteFileAtomically(path, pieces); !written) {
    // The log clears the status line itself, so this path needs no EndProgress.
    Log().Error("Error while writing the HTML document: " + written.error().message);
    return ExitStatus{1};
  }
  EndProgress();
  Log().Info(Summary(*report, "its HTML document written to " + path));
  return ExitStatus{0};
}

// The PDF, delivered by the chosen channel.
ExitStatus DeliverPdf(const Job& job, Delivery& delivery) {
  const invoice::Request& request = job.request;
  auto generated =
      job.services.Invoice->Generate(request.Creditor, job.debtor(), request.DurationThreshold,
                                     request.HourlyRate, job.repos, job.window, request.Terms);
  if (!generated) return GenerationFailed(generated.error());
  // Checked before Deliver, so an empty bill sends no mail, writes no PDF and leaves the prepared
  // output file uncommitted.
  if (generated->Report.TotalDuration() <= platform::Duration::zero()) return NothingToBill();
  ShowDelivery(delivery, request);
  const ExitStatus delivered = Deliver(delivery, job.services, request, *generated->Document);
  EndProgress();
  // Deliver has already reported a failure, so the summary appears only on success.
  if (delivered.code == 0) Log().Info(Summary(generated->Report, Destination(delivery, request)));
  return delivered;
}

// Refuses, before anything is fetched, an HTML file that cannot be written
// or would replace the request.
OrExit<void> CheckDocument(const std::string& path, const std::string& requestFile) {
  if (platform::SameFile(path, requestFile)) {
    return std::unexpected(
        Fatal(fmt::format("the HTML file {} is the request file: give -html another name", path)));
  }
  // Only the folder is tested and no file is made yet; the write itself can still fail later and
  // is checked again there.
  if (auto ok = CheckFolder(path); !ok) return std::unexpected(Fatal(ok.error().message));
  return {};
}

}  // namespace

ExitStatus create(Arguments arguments, std::any& config) {
  // The pointer form of any_cast gives null for a wrong type instead of throwing, and the next
  // line turns that into an abort.
  const auto* flags = std::any_cast<CreateFlags>(&config);
  if (flags == nullptr) platform::Abort("invalid config injected");
  // Everything the command line decides is checked before anything is read.
  if (arguments.empty()) return parseRequest(arguments).error();
  if (const auto conflict = ConflictingOptions(*flags)) {
    Tell(*conflict);
    return ExitStatus{2};
  }
  // The clock is read once, so that the choice of window and the end shown in the preview rest on
  // the same instant.
  const platform::Time now = platform::Now();
  const auto window = ChooseWindow(*flags, now);
  if (!window) return window.error();
  // ConflictingOptions has ruled out -n together with -html, so the order of these two tests does
  // not matter.
  const Outcome outcome = flags->DryRun          ? Outcome::Preview
                          : !flags->HTML.empty() ? Outcome::Document
                                                 : Outcome::Delivered;

  const auto request = parseRequest(arguments);
  if (!request) return request.error();
  // For -n and -html the conflict check leaves neither -email nor -o, so this yields standard
  // output and is not used further.
  Delivery delivery = Delivery::Choose(flags->Email, flags->Output);
  // CheckDelivery also opens the output file's write, which Deliver relies on: without it a file
  // delivery ends with status 1. A preview has no destination to check.
  const auto checked = outcome == Outcome::Delivered ? CheckDelivery(delivery, arguments.front())
                       : outcome == Outcome::Document
                           ? CheckDocument(flags->HTML, arguments.front())
                           : OrExit<void>{};
  if (!checked) return checked.error();
  const bool delivered = outcome == Outcome::Delivered;
  // Asks for conversion only when a PDF is made and for mail only when it is mailed, so -n and
  // -html request neither.
  auto services = inject(
      {.Conversion = delivered, .Mail = delivered && delivery.channel == Delivery::Channel::Mail});
  if (!services) return services.error();

  const auto repos = request->GetRepos();
  if (!repos) {
    Tell(fmt::format("could not get repos: {}", repos.error().message));
    return ExitStatus{1};
  }
  if (auto ok = CheckParties(*request); !ok) return GenerationFailed(ok.error());
  // services keeps ownership and has to stay alive until the chosen function returns.
  const Job job{*flags, *request, *repos, *window, now, **services};
  switch (outcome) {
    case Outcome::Preview:
      return Preview(job);
    case Outcome::Document:
      return WriteDocument(job);
    case Outcome::Delivered:
      break;
  }
  return DeliverPdf(job, delivery);
}

}  // namespace app
