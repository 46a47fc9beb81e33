#include <ctime>
#include <iterator>

#include "invoice/document.hpp"
#include "invoice/duration.hpp"
#include "invoice/window.hpp"

namespace invoice {

namespace chr = std::chrono;

Service New(giteaClient& gitea, pdfGenerator& pdf, platform::Clock clock) {
  return Service(gitea, pdf, std::move(clock));
}

platform::Time monthBefore(const platform::Time& now) {
  const auto seconds = chr::floor<chr::seconds>(now.instant);
  std::time_t t = seconds.time_since_epoch().count();
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mon -= 1;
  local.tm_isdst = -1;  // the earlier date may be on the other side of a clock change
  // mktime normalises a day beyond the month's end into the next month.
  const std::time_t earlier = std::mktime(&local);
  return platform::InLocal(
      {.instant = chr::sys_seconds(chr::seconds(earlier)) + (now.instant - seconds)});
}

platform::Result<Generated> Service::Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                              platform::Duration minimum, double rate,
                                              std::span<const Repo> repos) const {
  std::vector<std::optional<tracker::Issue>> listed;
  for (const Repo& repo : repos) {
    const platform::Time since = monthBefore(clock_());
    const platform::Time before = clock_();
    auto issues = HB_TRY(gitea_->ListRepoIssues(
        repo.Owner, repo.Name,
        {.PageSize = 99999, .State = "closed", .Since = since, .Before = before}));
    listed.insert(listed.end(), std::make_move_iterator(issues.begin()),
                  std::make_move_iterator(issues.end()));
  }
  // What is billed does not depend on how the tracker reads since and before.
  auto closed = filter(std::move(listed), [this](const std::optional<tracker::Issue>& issue) {
    return issue && issue->Closed && issue->Closed->instant > monthBefore(clock_()).instant;
  });
  Generated out{.Document = nullptr,
                .Report = HB_TRY(invoice::NewReport(invoice::FromGiteas(std::move(closed), minimum),
                                                    std::move(creditor), debtor, rate, clock_))};
  out.Document = HB_TRY(pdf_->HtmlToPdf(HB_TRY(invoice::ToHTML(out.Report))));
  return out;
}

}  // namespace invoice
