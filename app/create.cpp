#include "app/create.hpp"

#include <fmt/format.h>

#include "app/console.hpp"
#include "app/delivery.hpp"
#include "app/wiring.hpp"
#include "platform/fatal.hpp"
#include "platform/reader.hpp"
#include "qrbill/rules.hpp"

namespace app {

namespace {

// The parties as the QR bill must carry them; refused before the tracker is asked.
platform::Result<void> CheckParties(const invoice::Request& request) {
  HB_TRY(qrbill::CheckParty(request.Creditor, qrbill::Role::Creditor));
  if (request.Debtor) HB_TRY(qrbill::CheckParty(*request.Debtor, qrbill::Role::Debtor));
  return {};
}

}  // namespace

OrExit<invoice::Request> parseRequest(Arguments arguments) {
  if (arguments.empty()) {
    Say("please specify request file\n");
    return std::unexpected(ExitStatus{1});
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
  const auto request = parseRequest(arguments);
  if (!request) return request.error();
  const Delivery delivery = Delivery::Choose(flags->Email, flags->Output);
  if (auto ok = CheckDelivery(delivery, arguments.front()); !ok) return ok.error();
  auto services = inject();
  if (!services) return services.error();
  Services& s = **services;

  const auto repos = request->GetRepos();
  if (!repos) {
    Say(fmt::format("could not get repos: {}", repos.error().message));
    return ExitStatus{1};
  }
  if (auto ok = CheckParties(*request); !ok) {
    Log().Error("Error while generating invoice: " + ok.error().message);
    return ExitStatus{1};
  }
  auto generated =
      s.Invoice->Generate(request->Creditor, request->Debtor ? &*request->Debtor : nullptr,
                          request->DurationThreshold, request->HourlyRate, *repos, request->Terms);
  if (!generated) {
    Log().Error("Error while generating invoice: " + generated.error().message);
    return ExitStatus{1};
  }
  if (generated->Report.TotalDuration() <= platform::Duration::zero()) {
    Log().Info("no suitable issues to be billed");
    return ExitStatus{0};
  }
  return Deliver(delivery, s, *request, *generated->Document);
}

}  // namespace app
