#include <ctime>
#include <iterator>

#include "invoice/document.hpp"
#include "invoice/window.hpp"

namespace invoice {

namespace chr = std::chrono;

Service New(Tracker& tracker, Converter& converter, platform::Clock clock) {
  return Service(tracker, converter, std::move(clock));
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
                                              std::span<const Repo> repos,
                                              const Terms& terms) const {
  HB_TRY(CheckTerms(terms));  // before the tracker is asked
  const platform::Time now = clock_();
  const Period period{.First = monthBefore(now), .Last = now};
  std::vector<Issue> listed;
  for (const Repo& repo : repos) {
    const platform::Time since = monthBefore(clock_());
    const platform::Time before = clock_();
    auto issues = HB_TRY(tracker_->ClosedIssues(repo, since, before));
    listed.insert(listed.end(), std::make_move_iterator(issues.begin()),
                  std::make_move_iterator(issues.end()));
  }
  // What is billed does not depend on how the tracker reads since and before.
  auto closed = filter(std::move(listed), [this](const Issue& issue) {
    return issue.Closed && issue.Closed->instant > monthBefore(clock_()).instant;
  });
  Generated out{
      .Document = nullptr,
      .Report = HB_TRY(NewReport(Billable(std::move(closed), minimum), std::move(creditor), debtor,
                                 rate, period, terms, clock_))};
  out.Document = HB_TRY(converter_->HtmlToPdf(HB_TRY(ToHTML(out.Report))));
  return out;
}

}  // namespace invoice
