#include "app/questionnaire.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/ask/ask.hpp"
#include "app/ask/duration.hpp"
#include "app/ask/number.hpp"
#include "app/console.hpp"
#include "invoice/request.hpp"
#include "platform/file.hpp"
#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"
#include "platform/quote.hpp"
#include "qrbill/rules.hpp"

namespace app {

namespace {

using platform::JsonMember;
using platform::JsonValue;
using platform::ReadMember;
using platform::Result;

// A payment field's checks beyond the prompt's byte bounds: at most max
// characters, in the QR bill's character set.
ask::Check<std::string> OnQRBill(size_t max) {
  return [max](const std::string& value) -> std::string {
    if (qrbill::CharacterCount(value) > max) return ask::TooLong(static_cast<int>(max));
    const auto ok = qrbill::CheckCharacters(value);
    return ok ? "" : ok.error().message;
  };
}

const ask::Check<std::string> kCountryCode = [](const std::string& value) {
  return std::string(
      qrbill::CheckCountry(value) ? "" : "please enter a two-letter country code such as CH");
};

const ask::Check<std::string> kAccount = [](const std::string& value) {
  const auto ok = qrbill::CheckIBAN(value);
  return ok ? "" : ok.error().message;
};

// An entry of the repository list: owner/name, both parts without blanks.
const ask::Check<std::string> kRepository = [](const std::string& entry) {
  const size_t slash = entry.find('/');
  const bool ok = slash != 0 && slash != std::string::npos && slash + 1 < entry.size() &&
                  entry.find('/', slash + 1) == std::string::npos &&
                  std::ranges::none_of(entry, [](char c) { return c == ' ' || c == '\t'; });
  return ok ? std::string()
            : fmt::format(
                  "{} is not owner/name: write each repository as its owner, a slash and "
                  "its name, such as acme/website",
                  platform::Quote(entry));
};

// The questions about a party, in the order asked of the creditor and the
// debtor; role begins each question, number is the house number's wording.
// Every answer but the contact passes the QR bill's rules; the house number
// may stay empty, as a QR bill needs none.
platform::Result<void> AskParty(ask::Console& console, std::string_view role,
                                std::string_view number, qrbill::Party& party) {
  const auto text = [&](std::string_view question, std::string& field,
                        ask::Checks<std::string> checks = {},
                        int min = 1) -> platform::Result<void> {
    field = HB_TRY(
        ask::String(console, fmt::format("{} {}", role, question), min, -1, std::move(checks)));
    return {};
  };
  HB_TRY(
      text("Name (first & last name or company)", party.Name, {OnQRBill(qrbill::kMaxNameLength)}));
  HB_TRY(text("Contact (if for company: Contact person)", party.Contact));
  HB_TRY(text("Country", party.Address.Country, {kCountryCode}));
  HB_TRY(text("City", party.Address.Place, {OnQRBill(qrbill::kMaxPlaceLength)}));
  HB_TRY(text("postcode", party.Address.ZIPCode, {OnQRBill(qrbill::kMaxZIPCodeLength)}));
  HB_TRY(text("Street", party.Address.Street, {OnQRBill(qrbill::kMaxStreetLength)}));
  return text(number, party.Address.Number, {OnQRBill(qrbill::kMaxNumberLength)}, 0);
}

// The questionnaire; fails when the input ends before it is finished.
platform::Result<invoice::Request> AskRequest(ask::Console& console) {
  using namespace std::chrono_literals;
  invoice::Request r;
  r.Repos = HB_TRY(ask::Entries(console,
                                "Please list your repositories as owner/name, separated by commas "
                                "or line ends; end the list with ;",
                                kRepository));
  HB_TRY(AskParty(console, "Creditor", "house number", r.Creditor));
  // Any spacing and letter case: the payment-data rules decide.
  r.Creditor.IBAN = HB_TRY(
      ask::String(console, "Creditor IBAN like: CH93 0076 2011 6238 5295 7", 0, -1, {kAccount}));
  if (HB_TRY(ask::Boolean(console, "Do you want to specify a debtor", true))) {
    HB_TRY(AskParty(console, "Debtor", "Number", r.Debtor.emplace()));
    r.MailTo = HB_TRY(ask::String(console, "Debtor mail address (leave empty to omit)", 0, -1));
  }
  r.DurationThreshold =
      HB_TRY(ask::Duration(console, "Minimum duration for a issue to be billed", 0ns, -1ns));
  // A rate that is not finite has no JSON form.
  const ask::Check<double> finite = [](const double& rate) {
    return std::string(std::isfinite(rate) ? "" : "please enter a number");
  };
  r.HourlyRate = HB_TRY(ask::Float64(console, "Price per hour in CHF", 0, -1, {finite}));
  return r;
}

// Creates or truncates the file (0666 less the umask) and writes the text;
// the error is the message for the user.
platform::Result<void> WriteFile(const std::string& name, std::string_view text) {
  auto file = platform::File::Open(name, O_RDWR | O_CREAT | O_TRUNC);
  if (!file)
    return platform::fail(fmt::format("can't open file: {} {}", name, file.error().message));
  auto written = file->Write(text);
  if (written) written = file->Close();
  if (!written) {
    return platform::fail(fmt::format("can't write file: {} {}", name, written.error().message));
  }
  return {};
}

}  // namespace

ExitStatus request(Arguments arguments, std::any&) {
  if (arguments.empty()) {
    Tell("please specify output file");
    return ExitStatus{2};
  }
  ask::Console console(std::cin, std::cout);
  auto answers = AskRequest(console);
  if (!answers) {
    return Fatal(fmt::format("questionnaire not finished: {}; no file was written",
                             answers.error().message));
  }
  const std::string text = invoice::ToJSON(*answers);
  if (text.empty()) {
    return Fatal("the request has no JSON form: its rate is not a finite number");
  }
  if (auto written = WriteFile(arguments.front(), text); !written) {
    Tell(written.error().message);
    return ExitStatus{1};
  }
  return ExitStatus{0};
}

}  // namespace app
