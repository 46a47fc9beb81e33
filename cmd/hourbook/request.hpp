#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmd/hourbook/cmd.hpp"
#include "pkg/invoice/model/model.hpp"
#include "pkg/invoice/resource.hpp"
#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/timepoint.hpp"

namespace hourbook {

// What one invoice is to bill: the request file's content.
struct invoiceRequest {
  std::vector<std::string> Repos;  // "owner/repo" entries
  invoice::model::Entity Creditor;
  std::optional<invoice::model::Entity> Debtor;
  std::string MailTo;
  platform::Duration DurationThreshold{0};
  double HourlyRate = 0;

  // The repository pairs of Repos, in order; fails on an entry that does
  // not split into exactly two parts at its slashes.
  platform::Result<std::vector<invoice::Repo>> GetRepos() const;
};

// One line of compact JSON and a line end; empty when the request has no
// JSON form (a rate that is not a finite number).
std::string ToJSON(const invoiceRequest& request);

// Reads the first JSON value of the source into a zero-valued request.
platform::Result<invoiceRequest> FromJSON(platform::Reader& in);

// The request command: asks the questionnaire and writes the request file.
ExitStatus request(Arguments arguments, std::any& config);

}  // namespace hourbook
