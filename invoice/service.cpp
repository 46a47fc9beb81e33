/*
 * Takes an invoice from the tracker's listing to a PDF stream. MakeReport, Render and both forms
 * of Generate go through collect, which lists the repositories one after another, filters each
 * page and prices what remains. When a document is wanted, collect also renders each page's
 * sections on worker threads while the listing goes on, and Render joins them into the document
 * that Generate has converted. The first failure ends the run and is returned, so no partial
 * invoice comes out.
 */
#include <deque>
#include <iterator>

#include "invoice/document.hpp"
#include "invoice/window.hpp"
#include "platform/workers.hpp"

namespace invoice {

Service New(Tracker& tracker, Converter& converter, platform::Clock clock) {
  return Service(tracker, converter, std::move(clock));
}

platform::Result<Report> Service::MakeReport(qrbill::Party creditor, const qrbill::Party* debtor,
                                             platform::Duration minimum, double rate,
                                             std::span<const Repo> repos, const Window& window,
                                             const Terms& terms) const {
  // Without a place for sections nothing is rendered, and the issues keep their descriptions.
  return collect(std::move(creditor), debtor, minimum, rate, repos, window, terms, nullptr);
}

platform::Result<Report> Service::collect(qrbill::Party creditor, const qrbill::Party* debtor,
                                          platform::Duration minimum, double rate,
                                          std::span<const Repo> repos, const Window& window,
                                          const Terms& terms,
                                          std::vector<std::string>* sections) const {
  HB_TRY(CheckTerms(terms));
  // German is the language when the terms name none. The reference is shared by the tasks on the
  // workers, which only read it.
  const Labels& labels = LabelsOf(terms.Language.value_or(Language::German));
  std::vector<Issue> billed;
  // Each page's sections are rendered on two workers while later pages are
  // fetched, a run in a place of its own, so that their order is the pages'.
  std::deque<std::string> runs;
  // With no sections wanted there are no helper threads. Declared after runs, workers is destroyed
  // before it, also on the early return below.
  platform::Workers workers(sections == nullptr ? 0 : platform::HelperThreads(2), 4);
  // The tracker selects by the last change, which comes at or after the
  // closing: the window's end is not sent, as an issue closed within the
  // window may have changed since.
  const platform::Time before = clock_();
  for (const Repo& repo : repos) {
    const auto onPage = [&](std::vector<Issue>&& page) -> platform::Result<void> {
      for (Issue& issue : page) issue.Owner = repo.Owner;
      // What is billed does not depend on how the tracker reads since and before.
      auto closed = filter(std::move(page), [&window](const Issue& issue) {
        // An issue without a closing time is dropped here, before its time would be read.
        return issue.Closed && window.Contains(*issue.Closed);
      });
      std::vector<Issue> billable = Billable(std::move(closed), minimum);
      if (sections == nullptr) {
        billed.insert(billed.end(), std::make_move_iterator(billable.begin()),
                      std::make_move_iterator(billable.end()));
        return {};
      }
      // The report keeps the issues without their descriptions.
      for (Issue& issue : billable) {
        // The description is lifted out for the copy and put back afterwards, so that the report's
        // issue has none, the section still has it, and its text is never duplicated.
        std::string body = std::move(issue.Body);
        billed.push_back(issue);
        issue.Body = std::move(body);
      }
      // Adding at the end of a deque leaves references to its elements valid, so a task can go on
      // writing to its run while later pages add theirs. A vector could move the strings.
      std::string& run = runs.emplace_back();
      // The issues move into the task, as billable ends with this callback while the task may run
      // later.
      workers.Run([&run, &labels, issues = std::move(billable)] {
        run.reserve(SectionRoom(issues));
        for (const Issue& issue : issues) AppendSection(run, issue, labels);
      });
      return {};
    };
    if (auto listed = tracker_->ClosedIssues(repo, window.Since, before, onPage); !listed) {
      return platform::wrap(repo.Owner + "/" + repo.Name, listed.error());
    }
  }
  // The runs may be read only once their tasks are done.
  workers.Wait();
  if (sections != nullptr) {
    for (std::string& run : runs) {
      // A page with nothing billable leaves an empty run, which is skipped.
      if (!run.empty()) sections->push_back(std::move(run));
    }
  }
  // The moment that bounded the listing also goes into the service period, so both rest on one
  // reading of the clock.
  return NewReport(std::move(billed), std::move(creditor), debtor, rate,
                   ServicePeriod(window, before), terms, clock_);
}

platform::Result<Rendered> Service::Render(qrbill::Party creditor, const qrbill::Party* debtor,
                                           platform::Duration minimum, double rate,
                                           std::span<const Repo> repos, const Window& window,
                                           const Terms& terms) const {
  std::vector<std::string> sections;
  Report report =
      HB_TRY(collect(std::move(creditor), debtor, minimum, rate, repos, window, terms, &sections));
  // The document is made from the report before the report is moved into the result.
  Document document = HB_TRY(ToDocument(report, std::move(sections)));
  return Rendered{.Document = std::move(document), .Report = std::move(report)};
}

platform::Result<Generated> Service::Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                              platform::Duration minimum, double rate,
                                              std::span<const Repo> repos,
                                              const Terms& terms) const {
  // This reading of the clock sets only the window; collect takes its own for the end of the
  // listing.
  return Generate(std::move(creditor), debtor, minimum, rate, repos, LastMonth(clock_()), terms);
}

platform::Result<Generated> Service::Generate(qrbill::Party creditor, const qrbill::Party* debtor,
                                              platform::Duration minimum, double rate,
                                              std::span<const Repo> repos, const Window& window,
                                              const Terms& terms) const {
  Rendered rendered =
      HB_TRY(Render(std::move(creditor), debtor, minimum, rate, repos, window, terms));
  return Generated{.Document = HB_TRY(converter_->HtmlToPdf(std::move(rendered.Document))),
                   .Report = std::move(rendered.Report)};
}

}  // namespace invoice
