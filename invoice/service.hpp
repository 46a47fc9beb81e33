#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/report.hpp"
#include "invoice/request.hpp"
#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/timepoint.hpp"
#include "qrbill/party.hpp"
#include "tracker/records.hpp"

namespace invoice {

// The issue listing of the tracker.
class giteaClient {
 public:
  virtual ~giteaClient() = default;
  // Every issue of owner/repo that the options select, in the tracker's order.
  virtual platform::Result<std::vector<std::optional<tracker::Issue>>> ListRepoIssues(
      std::string_view owner, std::string_view repo, const tracker::ListIssueOptions& options) = 0;
};

// The conversion of the finished document.
class pdfGenerator {
 public:
  virtual ~pdfGenerator() = default;
  // The PDF of the complete HTML document, as a stream to be read once. The
  // document is handed over, so that sending it needs no copy of it.
  virtual platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) = 0;
};

// One invoice: the PDF, not read yet, and the report it shows. The report's
// Client points at the debtor given to Generate.
struct Generated {
  std::unique_ptr<platform::Reader> Document;
  invoice::Report Report;
};

// Runs one invoice from the listing to the PDF. Holds its collaborators, owns
// none of them; keeps nothing from one Generate to the next.
class Service {
 public:
  // Lists the closed issues of repos in order, keeps those closed after the
  // same moment one calendar month ago and lasting at least minimum, and
  // returns the converted document with its report. The first failure (of a
  // listing, the rendering or the conversion) is returned unchanged. debtor
  // may be null; it must outlive the returned report.
  platform::Result<Generated> Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                       platform::Duration minimum, double rate,
                                       std::span<const Repo> repos) const;

 private:
  friend Service New(giteaClient& gitea, pdfGenerator& pdf, platform::Clock clock);
  Service(giteaClient& gitea, pdfGenerator& pdf, platform::Clock clock)
      : gitea_(&gitea), pdf_(&pdf), clock_(std::move(clock)) {}

  giteaClient* gitea_;
  pdfGenerator* pdf_;
  platform::Clock clock_;  // the local clock
};

// The service on these collaborators, which must outlive it.
Service New(giteaClient& gitea, pdfGenerator& pdf, platform::Clock clock = platform::Now);

}  // namespace invoice
