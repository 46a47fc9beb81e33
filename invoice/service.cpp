#include <iterator>

#include "invoice/document.hpp"
#include "invoice/window.hpp"

namespace invoice {

Service New(Tracker& tracker, Converter& converter, platform::Clock clock) {
  return Service(tracker, converter, std::move(clock));
}

platform::Result<Report> Service::MakeReport(qrbill::Party creditor, const qrbill::Party* debtor,
                                             platform::Duration minimum, double rate,
                                             std::span<const Repo> repos, const Window& window,
                                             const Terms& terms) const {
  HB_TRY(CheckTerms(terms));
  std::vector<Issue> listed;
  // The tracker selects by the last change, which comes at or after the
  // closing: the window's end is not sent, as an issue closed within the
  // window may have changed since.
  const platform::Time before = clock_();
  for (const Repo& repo : repos) {
    auto issues = tracker_->ClosedIssues(repo, window.Since, before);
    if (!issues) return platform::wrap(repo.Owner + "/" + repo.Name, issues.error());
    for (Issue& issue : *issues) issue.Owner = repo.Owner;
    listed.insert(listed.end(), std::make_move_iterator(issues->begin()),
                  std::make_move_iterator(issues->end()));
  }
  // What is billed does not depend on how the tracker reads since and before.
  auto closed = filter(std::move(listed), [&window](const Issue& issue) {
    return issue.Closed && window.Contains(*issue.Closed);
  });
  return NewReport(Billable(std::move(closed), minimum), std::move(creditor), debtor, rate,
                   ServicePeriod(window, before), terms, clock_);
}

platform::Result<Generated> Service::Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                              platform::Duration minimum, double rate,
                                              std::span<const Repo> repos,
                                              const Terms& terms) const {
  return Generate(std::move(creditor), debtor, minimum, rate, repos, LastMonth(clock_()), terms);
}

platform::Result<Generated> Service::Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                              platform::Duration minimum, double rate,
                                              std::span<const Repo> repos, const Window& window,
                                              const Terms& terms) const {
  Generated out{.Document = nullptr,
                .Report = HB_TRY(
                    MakeReport(std::move(creditor), debtor, minimum, rate, repos, window, terms))};
  out.Document = HB_TRY(converter_->HtmlToPdf(HB_TRY(ToHTML(out.Report))));
  return out;
}

}  // namespace invoice
