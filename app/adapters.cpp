/*
 * Adapts the concrete tracker client and the two converters to the interfaces the invoice service
 * works with. Issues flow page by page from the client through FromTracker to the caller's
 * callback, while a document flows as pieces to whichever converter the adapter was built with.
 * Progress goes to the status line before each of these calls.
 */
#include "app/adapters.hpp"

#include <fmt/format.h>

#include "app/console.hpp"

namespace app {

invoice::Issue FromTracker(tracker::Issue issue) {
  return {.Index = issue.Index,
          .Title = std::move(issue.Title),
          .Body = std::move(issue.Body),
          .Closed = issue.Closed,
          // Every listed issue carries its repository; without one the name is empty.
          .Repository = issue.Repository ? std::move(issue.Repository->Name) : std::string(),
          .Owner = {},
          .Duration = platform::Duration{0}};
}

platform::Result<void> TrackerAdapter::ClosedIssues(const invoice::Repo& repo,
                                                    const platform::Time& since,
                                                    const platform::Time& before,
                                                    const Page& onPage) {
  // The progress callback below refers to this string, so it may run only while this function is
  // active.
  const std::string name = repo.Owner + "/" + repo.Name;
  Progress(name + ": listing issues…");
  return client_.ListRepoIssues(
      repo.Owner, repo.Name,
      {.PageSize = 99999,
       .State = "closed",
       .Since = since,
       .Before = before,
       .Progress =
           [&name](size_t count) {
             Progress(fmt::format("{}: {} issue{}…", name, count, count == 1 ? "" : "s"));
           }},
      [&onPage](std::vector<std::optional<tracker::Issue>>&& listed) {
        std::vector<invoice::Issue> issues;
        issues.reserve(listed.size());
        for (auto& issue : listed) {
          // Absent entries are skipped, so the page handed on can be shorter than the listed one,
          // or even empty.
          if (issue) issues.push_back(FromTracker(std::move(*issue)));
        }
        return onPage(std::move(issues));
      });
}

platform::Result<std::unique_ptr<platform::Reader>> ConverterAdapter::HtmlToPdf(
    invoice::Document document) {
  // The size has to be read here, because both branches below move the document away.
  Progress(fmt::format("converting {} at {}…", SizeText(document.size()), where_));
  // Each constructor sets just one of the two pointers, so a null service_ means browser_ is set.
  if (service_ != nullptr) return service_->HtmlToPdf(std::move(document).Pieces());
  return browser_->HtmlToPdf(std::move(document).Pieces());
}

platform::Result<std::unique_ptr<platform::Reader>> NoConverter::HtmlToPdf(invoice::Document) {
  return platform::fail("this run converts nothing");
}

// Units are decimal: 999 gives "999 bytes", 1500 gives "1.5 kB".
std::string SizeText(size_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  if (bytes < 1'000'000) return fmt::format("{:.1f} kB", static_cast<double>(bytes) / 1e3);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

}  // namespace app
