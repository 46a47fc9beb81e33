#include "app/adapters.hpp"

namespace app {

invoice::Issue FromTracker(tracker::Issue issue) {
  return {.Index = issue.Index,
          .Title = std::move(issue.Title),
          .Body = std::move(issue.Body),
          .Closed = issue.Closed,
          // Every listed issue carries its repository; without one the name is empty.
          .Repository = issue.Repository ? std::move(issue.Repository->Name) : std::string(),
          .Duration = platform::Duration{0}};
}

platform::Result<std::vector<invoice::Issue>> TrackerAdapter::ClosedIssues(
    const invoice::Repo& repo, const platform::Time& since, const platform::Time& before) {
  auto listed = HB_TRY(client_.ListRepoIssues(
      repo.Owner, repo.Name,
      {.PageSize = 99999, .State = "closed", .Since = since, .Before = before}));
  std::vector<invoice::Issue> issues;
  issues.reserve(listed.size());
  for (auto& issue : listed) {
    if (issue) issues.push_back(FromTracker(std::move(*issue)));
  }
  return issues;
}

platform::Result<std::unique_ptr<platform::Reader>> ConverterAdapter::HtmlToPdf(std::string html) {
  if (service_ != nullptr) return service_->HtmlToPdf(std::move(html));
  return browser_->HtmlToPdf(html);
}

}  // namespace app
