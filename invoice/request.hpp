#pragma once

#include <optional>
#include <string>
#include <vector>

#include "invoice/terms.hpp"
#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/timepoint.hpp"
#include "qrbill/party.hpp"

namespace invoice {

// A repository on the tracker, named by its owner and its name.
struct Repo {
  std::string Owner;  // user or organisation
  std::string Name;   // repository name ("repo")

  friend bool operator==(const Repo&, const Repo&) = default;
};

// What one invoice is to bill: the request file's content.
struct Request {
  std::vector<std::string> Repos;  // "owner/repo" entries
  qrbill::Party Creditor;
  std::optional<qrbill::Party> Debtor;
  std::string MailTo;
  platform::Duration DurationThreshold{0};
  double HourlyRate = 0;
  // Language, PaymentTermDays, VatRate and VatNumber.
  invoice::Terms Terms;

  // The repository pairs of Repos, in order, each entry and part trimmed of
  // blanks and taken once: a later entry that names the same repository
  // without regard to letter case (as the tracker compares names) is
  // dropped. Fails on an entry that does not split into exactly two parts at
  // its slashes, and on "." or ".." as owner or name.
  platform::Result<std::vector<Repo>> GetRepos() const;
};

// The first entry that names a repository an earlier one names already, by
// the rule of GetRepos; none when each is named once.
std::optional<std::string> RepeatedRepo(const std::vector<std::string>& entries);

// One line of compact JSON and a line end, the keys of the terms only when
// they are set; empty when the request has no JSON form (a rate that is not
// a finite number).
std::string ToJSON(const Request& request);

// Reads the first JSON value of the source into a zero-valued request. Fails
// on a Language other than "de", "fr", "it" or "en" ("Language: not one of
// de, fr, it or en: \"es\""), and on terms that CheckTerms refuses.
platform::Result<Request> FromJSON(platform::Reader& in);

}  // namespace invoice
