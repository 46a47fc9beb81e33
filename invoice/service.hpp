#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/document.hpp"
#include "invoice/issue.hpp"
#include "invoice/report.hpp"
#include "invoice/request.hpp"
#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/timepoint.hpp"
#include "qrbill/party.hpp"

namespace invoice {

// The issue listing of the tracker.
class Tracker {
 public:
  using Page = std::function<platform::Result<void>(std::vector<Issue>&&)>;

  virtual ~Tracker() = default;
  // Hands every closed issue of the repository that the tracker lists for
  // the window from since to before to onPage, a page at a time in the
  // tracker's order, their durations not read yet. Ends at the first
  // failure, of the listing or of onPage, and returns it.
  virtual platform::Result<void> ClosedIssues(const Repo& repo, const platform::Time& since,
                                              const platform::Time& before, const Page& onPage) = 0;
};

// The conversion of the finished document.
class Converter {
 public:
  virtual ~Converter() = default;
  // The PDF of the complete HTML document, as a stream to be read once. The
  // document is handed over in its pieces, so that sending it needs no copy
  // of it.
  virtual platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(Document document) = 0;
};

// One invoice: the PDF, not read yet, and the report it shows. The report's
// Debtor points at the debtor given to Generate.
struct Generated {
  std::unique_ptr<platform::Reader> Document;
  invoice::Report Report;
};

struct Window;

// One invoice's document, not converted, and the report it shows.
struct Rendered {
  invoice::Document Document;
  invoice::Report Report;
};

// Runs one invoice from the listing to the PDF. Holds its collaborators, owns
// none of them; keeps nothing from one Generate to the next.
class Service {
 public:
  // Lists the closed issues of repos in order, keeps those closed within the
  // window and lasting at least minimum, and returns their report on the
  // terms, priced, without a document; its service period is the window's
  // first and last day. Terms that CheckTerms refuses fail before the
  // tracker is asked. A failed listing is returned behind the repository's
  // name ("acme/shop: The target couldn't be found. (404)"), a refusal of
  // the QR-bill rules unchanged. debtor may be null; it must outlive the
  // returned report.
  platform::Result<Report> MakeReport(qrbill::Party creditor, const qrbill::Party* debtor,
                                      platform::Duration minimum, double rate,
                                      std::span<const Repo> repos, const Window& window,
                                      const Terms& terms = {}) const;

  // MakeReport and the document, each issue's section rendered as its page
  // of the listing arrives; the report's issues keep no descriptions.
  // Failures of the rendering are returned unchanged.
  platform::Result<Rendered> Render(qrbill::Party creditor, const qrbill::Party* debtor,
                                    platform::Duration minimum, double rate,
                                    std::span<const Repo> repos, const Window& window,
                                    const Terms& terms = {}) const;

  // Render, then the document converted: the PDF with its
  // report. Failures of the rendering and the conversion are returned
  // unchanged. Without a window, the month before the service's clock
  // (LastMonth).
  platform::Result<Generated> Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                       platform::Duration minimum, double rate,
                                       std::span<const Repo> repos, const Terms& terms = {}) const;
  platform::Result<Generated> Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                       platform::Duration minimum, double rate,
                                       std::span<const Repo> repos, const Window& window,
                                       const Terms& terms = {}) const;

 private:
  friend Service New(Tracker& tracker, Converter& converter, platform::Clock clock);
  Service(Tracker& tracker, Converter& converter, platform::Clock clock)
      : tracker_(&tracker), converter_(&converter), clock_(std::move(clock)) {}

  // MakeReport, with each billed issue's section appended to sections, a run
  // of them per page, and its description then dropped, when sections is set.
  platform::Result<Report> collect(qrbill::Party creditor, const qrbill::Party* debtor,
                                   platform::Duration minimum, double rate,
                                   std::span<const Repo> repos, const Window& window,
                                   const Terms& terms, std::vector<std::string>* sections) const;

  Tracker* tracker_;
  Converter* converter_;
  platform::Clock clock_;  // the local clock
};

// The service on these collaborators, which must outlive it.
Service New(Tracker& tracker, Converter& converter, platform::Clock clock = platform::Now);

}  // namespace invoice
