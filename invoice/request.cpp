#include "invoice/request.hpp"

#include <fmt/format.h>

#include <array>

#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"

namespace invoice {

namespace {

using platform::JsonMember;
using platform::JsonValue;
using platform::ReadMember;
using platform::Result;

// A language code; a null leaves it absent.
Result<void> ReadLanguage(JsonValue& value, Request& r, std::string_view key) {
  return platform::ReadOptional(value, r.Terms.Language,
                                [key](JsonValue& v, Language& language) -> Result<void> {
                                  std::string code;
                                  HB_TRY(platform::ReadText(v, code, key));
                                  auto read = LanguageOf(code);
                                  if (!read) return platform::wrap(key, read.error());
                                  language = *read;
                                  return {};
                                });
}

constexpr std::array<JsonMember<Request>, 10> kRequestMembers{{
    {"Repos", ReadMember<&Request::Repos>},
    {"Creditor", [](JsonValue& value, Request& r,
                    std::string_view key) { return qrbill::ReadJSON(value, r.Creditor, key); }},
    {"Debtor",
     [](JsonValue& value, Request& r, std::string_view key) {
       return platform::ReadOptional(value, r.Debtor, [&](JsonValue& v, qrbill::Party& e) {
         return qrbill::ReadJSON(v, e, key);
       });
     }},
    {"MailTo", ReadMember<&Request::MailTo>},
    {"DurationThreshold",
     [](JsonValue& value, Request& r, std::string_view key) -> Result<void> {
       int64_t nanoseconds = r.DurationThreshold.count();
       HB_TRY(platform::ReadInteger(value, nanoseconds, key));
       r.DurationThreshold = platform::Duration{nanoseconds};
       return {};
     }},
    {"HourlyRate", ReadMember<&Request::HourlyRate>},
    {"Language", ReadLanguage},
    {"PaymentTermDays",
     [](JsonValue& value, Request& r, std::string_view key) {
       return platform::ReadOptional(
           value, r.Terms.PaymentTermDays,
           [key](JsonValue& v, int64_t& days) { return platform::ReadInteger(v, days, key); });
     }},
    {"VatRate",
     [](JsonValue& value, Request& r, std::string_view key) {
       return platform::ReadNumber(value, r.Terms.VatRate, key);
     }},
    {"VatNumber",
     [](JsonValue& value, Request& r, std::string_view key) {
       return platform::ReadText(value, r.Terms.VatNumber, key);
     }},
}};

}  // namespace

platform::Result<std::vector<Repo>> Request::GetRepos() const {
  std::vector<Repo> repos;
  repos.reserve(Repos.size());
  for (size_t i = 0; i < Repos.size(); ++i) {
    const std::string& entry = Repos[i];
    const auto slash = entry.find('/');
    if (slash == std::string::npos || entry.find('/', slash + 1) != std::string::npos) {
      return platform::fail(
          fmt::format("cannot read body: repo with index {} does not split into 2 parts", i));
    }
    repos.push_back({.Owner = entry.substr(0, slash), .Name = entry.substr(slash + 1)});
  }
  return repos;
}

std::string ToJSON(const Request& r) {
  platform::JsonWriter out;
  out.BeginObject();
  out.Key("Repos").BeginArray();
  for (const auto& repo : r.Repos) out.String(repo);
  out.EndArray();
  out.Key("Creditor");
  qrbill::WriteJSON(out, r.Creditor);
  out.Key("Debtor");
  if (r.Debtor) {
    qrbill::WriteJSON(out, *r.Debtor);
  } else {
    out.Null();
  }
  out.Key("MailTo").String(r.MailTo);
  out.Key("DurationThreshold").Integer(r.DurationThreshold.count());
  out.Key("HourlyRate").Number(r.HourlyRate);
  if (r.Terms.Language) out.Key("Language").String(LabelsOf(*r.Terms.Language).Language);
  if (r.Terms.PaymentTermDays) out.Key("PaymentTermDays").Integer(*r.Terms.PaymentTermDays);
  if (r.Terms.VatRate != 0) out.Key("VatRate").Number(r.Terms.VatRate);
  if (!r.Terms.VatNumber.empty()) out.Key("VatNumber").String(r.Terms.VatNumber);
  out.EndObject();
  if (!out.ok()) return {};
  return out.text() + "\n";
}

platform::Result<Request> FromJSON(platform::Reader& in) {
  Request r;
  HB_TRY(platform::ReadFirstJSON(in, [&](JsonValue& value) {
    return platform::ReadObject(value, r, kRequestMembers, "the file");
  }));
  // After every key: a later one may change what an earlier one needs.
  HB_TRY(CheckTerms(r.Terms));
  return r;
}

}  // namespace invoice
