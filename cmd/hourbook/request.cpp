#include "cmd/hourbook/request.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"

namespace hourbook {

namespace {

using platform::JsonMember;
using platform::JsonValue;
using platform::ReadMember;
using platform::Result;

constexpr std::array<JsonMember<invoiceRequest>, 6> kRequestMembers{{
    {"Repos", ReadMember<&invoiceRequest::Repos>},
    {"Creditor",
     [](JsonValue& value, invoiceRequest& r, std::string_view key) {
       return invoice::model::ReadJSON(value, r.Creditor, key);
     }},
    {"Debtor",
     [](JsonValue& value, invoiceRequest& r, std::string_view key) {
       return platform::ReadOptional(value, r.Debtor, [&](JsonValue& v, invoice::model::Entity& e) {
         return invoice::model::ReadJSON(v, e, key);
       });
     }},
    {"MailTo", ReadMember<&invoiceRequest::MailTo>},
    {"DurationThreshold",
     [](JsonValue& value, invoiceRequest& r, std::string_view key) -> Result<void> {
       int64_t nanoseconds = r.DurationThreshold.count();
       HB_TRY(platform::ReadInteger(value, nanoseconds, key));
       r.DurationThreshold = platform::Duration{nanoseconds};
       return {};
     }},
    {"HourlyRate", ReadMember<&invoiceRequest::HourlyRate>},
}};

}  // namespace

platform::Result<std::vector<invoice::Repo>> invoiceRequest::GetRepos() const {
  std::vector<invoice::Repo> repos;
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
  out.Key("DurationThreshold").Integer(r.DurationThreshold.count());
  out.Key("HourlyRate").Number(r.HourlyRate);
  out.EndObject();
  if (!out.ok()) return {};
  return out.text() + "\n";
}

platform::Result<invoiceRequest> FromJSON(platform::Reader& in) {
  invoiceRequest r;
  HB_TRY(platform::ReadFirstJSON(in, [&](JsonValue& value) {
    return platform::ReadObject(value, r, kRequestMembers, "the file");
  }));
  return r;
}

void request(Arguments arguments, std::any&) {
  if (arguments.empty()) {
    fmt::print("please specify output file\n");
    return;
  }
  fmt::print(stderr, "hourbook request: the questionnaire is not available in this build yet\n");
  std::exit(1);
}

}  // namespace hourbook
