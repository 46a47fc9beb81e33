/*
 * Converts an invoice request from and to JSON and resolves its repository entries into owner and
 * name pairs. Reading goes through one table of keys and then checks the terms as a whole; writing
 * names the same keys by hand, so a new key has to be added in both places. GetRepos and
 * RepeatedRepo share the splitting and the comparison key, so they agree on which entries mean the
 * same repository. FromJSON does not call GetRepos, so a request that was read successfully can
 * still fail there.
 */
#include "invoice/request.hpp"

#include <fmt/format.h>

#include <array>
#include <set>

#include "platform/ascii.hpp"
#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"
#include "platform/quote.hpp"
#include "platform/text.hpp"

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
                                  // The key goes in front of the message, so the error names the
                                  // member it came from.
                                  if (!read) return platform::wrap(key, read.error());
                                  language = *read;
                                  return {};
                                });
}

// The length is spelled out, so another key needs it raised as well.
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
       // The file gives a plain count of nanoseconds. The local starts from the current value, so
       // the threshold stays as it was if the reader leaves it untouched.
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

// The entry's owner and name, trimmed; none when it does not split in two.
std::optional<Repo> Split(std::string_view entry) {
  entry = platform::TrimSpace(entry);
  const auto slash = entry.find('/');
  // Exactly one slash is required: "tool" and "a/b/c" both give none, while " a / b " gives "a"
  // and "b".
  if (slash == entry.npos || entry.find('/', slash + 1) != entry.npos) return std::nullopt;
  return Repo{.Owner = std::string(platform::TrimSpace(entry.substr(0, slash))),
              .Name = std::string(platform::TrimSpace(entry.substr(slash + 1)))};
}

// What tells two entries for one repository apart from others.
std::string Key(const Repo& repo) {
  // Neither part can contain a slash after Split, so two different pairs cannot join into the same
  // text.
  std::string key = repo.Owner + "/" + repo.Name;
  for (char& c : key) c = platform::ToLower(c);
  return key;
}

}  // namespace

platform::Result<std::vector<Repo>> Request::GetRepos() const {
  std::vector<Repo> repos;
  std::set<std::string> seen;
  for (size_t i = 0; i < Repos.size(); ++i) {
    const std::string& entry = Repos[i];
    const auto repo = Split(entry);
    if (!repo) {
      return platform::fail(
          fmt::format("cannot read body: repo with index {} does not split into 2 parts", i));
    }
    // Runs on the trimmed parts and before duplicates are dropped, so blanks around a dot do not
    // hide it.
    for (const auto& [part, role] : {std::pair{&repo->Owner, "owner"}, {&repo->Name, "name"}}) {
      if (*part == "." || *part == "..") {
        return platform::fail(fmt::format(
            "cannot read body: repo with index {} ({}) has {} as its {}: give owner/name", i,
            platform::Quote(entry), platform::Quote(*part), role));
      }
    }
    // The insertion tells whether the key is new: of "Acme/Tool" and "acme/tool" only the first is
    // kept, in its own spelling.
    if (seen.insert(Key(*repo)).second) repos.push_back(*repo);
  }
  return repos;
}

std::optional<std::string> RepeatedRepo(const std::vector<std::string>& entries) {
  std::set<std::string> seen;
  for (const std::string& entry : entries) {
    const auto repo = Split(entry);
    // An entry that does not split is passed over here; reporting it is left to GetRepos. The
    // repeated entry is returned as it was written, untrimmed.
    if (repo && !seen.insert(Key(*repo)).second) return entry;
  }
  return std::nullopt;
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
  // The language is written as the code from its label table, the same code that LanguageOf reads
  // back.
  if (r.Terms.Language) out.Key("Language").String(LabelsOf(*r.Terms.Language).Language);
  if (r.Terms.PaymentTermDays) out.Key("PaymentTermDays").Integer(*r.Terms.PaymentTermDays);
  if (r.Terms.VatRate != 0) out.Key("VatRate").Number(r.Terms.VatRate);
  if (!r.Terms.VatNumber.empty()) out.Key("VatNumber").String(r.Terms.VatNumber);
  out.EndObject();
  // Checked once after the last value, so a text with a failed value in it is dropped whole.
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
