// Rendering the descriptions of a report of 1,000 issues with 2 KB of
// Markdown each, the larger part of the document's time (document_bench).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pkg/invoice/report/markdown.hpp"
#include "pkg/invoice/report/sanitize.hpp"

namespace {

using namespace invoice::report;

// A description of about 2 KB as issues are written: headings, prose with
// emphasis, links and code, a task list, a table and a code block. One in
// ten holds raw HTML as well, which takes it through the sanitizer.
std::string description(int n) {
  std::string md = "## Summary of issue " + std::to_string(n) + "\n\n";
  if (n % 10 == 0)
    md += "<details><summary>Log</summary>\n\nPress <kbd>F5</kbd>.\n\n</details>\n\n";
  md +=
      "The export of the \"monthly\" report failed when a customer had *no* open items. "
      "This change fixes the query and adds a check -- see the discussion in "
      "https://git.example.com/acme/shop/issues/" +
      std::to_string(n) +
      " and the [design notes](https://wiki.example.com/export).\n\n"
      "### Steps\n\n"
      "- [x] Reproduce the failure with an empty account\n"
      "- [x] Fix `ExportService.build()` for empty lists\n"
      "- [ ] Ask **support** to re-run the export for 1/2 of the affected customers\n"
      "- Update the changelog\n\n"
      "### Measurements\n\n"
      "| Case | Before | After |\n"
      "|:-----|-------:|------:|\n"
      "| empty account | 12.5 s | 0.4 s |\n"
      "| 1,000 items | 3.1 s | 2.9 s |\n"
      "| 50,000 items | 95 s | 61 s |\n\n"
      "```sql\n"
      "SELECT id, total FROM items\n"
      " WHERE account = $1 AND state <> 'closed'\n"
      " ORDER BY due_date;\n"
      "```\n\n"
      "> The customer's accountant noted that the totals didn't match... "
      "It turned out the rounding happened twice.\n\n"
      "Further notes: the old code path is kept behind a flag for one release, so that "
      "we can compare both results on production data. Nothing else changes for users; "
      "the report looks the same (c) and the numbers are now right.\n\n"
      "1. Deploy to staging\n"
      "2. Run the export for three test accounts\n"
      "3. Deploy to production on Tuesday\n\n"
      "Time spent on this issue was mostly analysis; the fix itself was small. "
      "Reviewed by Anna and Marco, merged on the 12/2025 release branch.\n\n"
      "## Background\n\n"
      "Exports run every night for all accounts and are mailed to the accountants in the "
      "morning. When an export fails, the whole batch stops, which is why a single empty "
      "account kept *every* customer from getting the report. The batch now logs the "
      "failure and goes on with the next account; the failed ones are listed in the "
      "morning summary, with a link to the job log.\n\n"
      "Open questions for the next release:\n\n"
      "- Should empty accounts get an empty report, or none at all?\n"
      "- Do we keep the old rounding for invoices issued before the fix?\n"
      "- Who tells the customers whose totals were wrong?\n"
      "- Can the summary mail link straight to the failed accounts in the admin view?\n\n"
      "See also #41 and #57 for the earlier reports of the same failure.\n";
  return md;
}

std::vector<std::string> descriptions(int count) {
  std::vector<std::string> all;
  all.reserve(count);
  for (int i = 0; i < count; ++i) all.push_back(description(i));
  return all;
}

// The whole pipeline the document runs for each issue.
void BM_Report1000(benchmark::State& state) {
  auto all = descriptions(1000);
  size_t bytes = 0;
  for (const auto& d : all) bytes += d.size();
  for (auto _ : state) {
    for (const auto& d : all) {
      benchmark::DoNotOptimize(descriptionHTML(d, 3));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["bytes_per_description"] = static_cast<double>(bytes) / 1000;
}
BENCHMARK(BM_Report1000)->Unit(benchmark::kMillisecond);

// One description without and one with raw HTML, whole.
void BM_DescriptionHTML(benchmark::State& state) {
  std::string md = description(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(descriptionHTML(md, 3));
}
BENCHMARK(BM_DescriptionHTML)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The steps one by one, for one description.
void BM_MdToHTML(benchmark::State& state) {
  std::string md = description(1);
  for (auto _ : state) benchmark::DoNotOptimize(mdToHTML(md));
}
BENCHMARK(BM_MdToHTML)->Unit(benchmark::kMicrosecond);

void BM_Checkboxes(benchmark::State& state) {
  std::string md = description(1);
  for (auto _ : state) benchmark::DoNotOptimize(markdownCheckboxesToHTML(md));
}
BENCHMARK(BM_Checkboxes)->Unit(benchmark::kMicrosecond);

void BM_OffsetHTags(benchmark::State& state) {
  std::string html = mdToHTML(description(1));
  for (auto _ : state) benchmark::DoNotOptimize(offsetHTags(3, html));
}
BENCHMARK(BM_OffsetHTags)->Unit(benchmark::kMicrosecond);

void BM_SanitizeHTML(benchmark::State& state) {
  std::string html = offsetHTags(3, mdToHTML(description(1)));
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeHTML(html));
}
BENCHMARK(BM_SanitizeHTML)->Unit(benchmark::kMicrosecond);

}  // namespace
