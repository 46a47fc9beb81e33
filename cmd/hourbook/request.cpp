/*
 * Converts an invoice request to and from JSON and splits its repository entries into owner and
 * name. ToJSON and FromJSON have to agree on key names, on the unit of the threshold and on null
 * for a missing debtor, so a change to one needs the same change in the other.
 */
#include "cmd/hourbook/request.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdio>

#include "platform/jsonwrite.hpp"

namespace hourbook {

namespace {

// The order is significant: FromJSON's switch selects the field by position here, so
// "DurationThreshold" is case 4 and "HourlyRate" falls to the default. A new or moved key needs
// its case adjusted.
constexpr std::array<std::string_view, 6> kRequestKeys = {
    "Repos", "Creditor", "Debtor", "MailTo", "DurationThreshold", "HourlyRate"};

}  // namespace

platform::Result<std::vector<invoice::Repo>> invoiceRequest::GetRepos() const {
  std::vector<invoice::Repo> repos;
  repos.reserve(Repos.size());
  for (size_t i = 0; i < Repos.size(); ++i) {
    const std::string& entry = Repos[i];
    const auto slash = entry.find('/');
    // Exactly one slash is accepted: "acme/website" gives "acme" and "website", while "acme" and
    // "a/b/c" fail. The first bad entry ends the call, and its index in the message counts from 0.
    if (slash == std::string::npos || entry.find('/', slash + 1) != std::string::npos) {
      return platform::fail(
          fmt::format("cannot read body: repo with index {} does not split into 2 parts", i));
    }
    repos.push_back({.Owner = entry.substr(0, slash), .Name = entry.substr(slash + 1)});
  }
  return repos;
}

std::string ToJSON(const invoiceRequest& r) {
  platform::JsonWriter out;
  out.BeginObject();
  out.Key("Repos").BeginArray();
  for (const auto& repo : r.Repos) out.String(repo);
  out.EndArray();
  out.Key("Creditor");
  invoice::model::WriteJSON(out, r.Creditor);
  out.Key("Debtor");
  if (r.Debtor) {
    invoice::model::WriteJSON(out, *r.Debtor);
  } else {
    out.Null();
  }
  out.Key("MailTo").String(r.MailTo);
  // Written as a bare tick count, which FromJSON puts back into a Duration without conversion.
  out.Key("DurationThreshold").Integer(r.DurationThreshold.count());
  out.Key("HourlyRate").Number(r.HourlyRate);
  out.EndObject();
  if (!out.ok()) return {};
  return out.text() + "\n";
}

platform::Result<invoiceRequest> FromJSON(const platform::Json& value) {
  invoiceRequest r;
  auto bound = platform::BindObject(
      value, kRequestKeys, [&](size_t i, const platform::Json& v) -> platform::Result<void> {
        switch (i) {
          case 0:
            return platform::ReadTextList(v, r.Repos, "Repos");
          case 1:
            return invoice::model::ReadJSON(v, r.Creditor, "Creditor");
          case 2:
            // Null means no debtor, matching what ToJSON writes. For other values the entity must
            // exist before ReadJSON can fill it, and one already present is kept.
            if (v.is_null()) {
              r.Debtor.reset();
              return {};
            }
            if (!r.Debtor) r.Debtor.emplace();
            return invoice::model::ReadJSON(v, *r.Debtor, "Debtor");
          case 3:
            return platform::ReadText(v, r.MailTo, "MailTo");
          case 4: {
            int64_t nanoseconds = r.DurationThreshold.count();
            HB_TRY(platform::ReadInteger(v, nanoseconds, "DurationThreshold"));
            r.DurationThreshold = platform::Duration{nanoseconds};
            return {};
          }
          default:
            return platform::ReadNumber(v, r.HourlyRate, "HourlyRate");
        }
      });
  if (!bound) return std::unexpected(bound.error());
  return r;
}

ExitStatus request(Arguments arguments, std::any&) {
  // A missing argument gives status 0 here, whereas parseRequest exits with 1.
  if (arguments.empty()) {
    fmt::print("please specify output file\n");
    return ExitStatus{0};
  }
  fmt::print(stderr, "hourbook request: the questionnaire is not available in this build yet\n");
  return ExitStatus{1};
}

}  // namespace hourbook
