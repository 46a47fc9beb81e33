/*
 * Times rendering a whole report to HTML, cleaning a single issue body and rendering a report's
 * bill. Each benchmark prepares its input before its state loop, so the setup stays out of the
 * measured time. When a report cannot be built, the benchmark is skipped with the error's message.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/descriptions.hpp"
#include "invoice/document.hpp"

namespace {

using namespace std::chrono_literals;
using namespace invoice;
using bench::documentDescription;

void BM_Document(benchmark::State& state) {
  qrbill::Party creditor;
  creditor.Name = "Muster Software GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  qrbill::Party debtor;
  debtor.Name = "Beispiel AG";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};

  // The issue count comes from the Arg given at registration, so 1000 there makes 1000 issues,
  // with Index running from 1 to 1000.
  std::vector<invoice::Issue> issues(static_cast<size_t>(state.range(0)));
  size_t markdown = 0;
  for (int i = 0; i < state.range(0); ++i) {
    auto& is = issues[static_cast<size_t>(i)];
    is.Index = i + 1;
    is.Title = fmt::format("Anmeldung mit Passkeys, Teil {}", i + 1);
    is.Body = documentDescription(i + 1);
    is.Duration = 90min;
    is.Closed = platform::Now();
    is.Repository = "acme-web";
    // Summed here because the issues are moved into the report below and can't be read from this
    // vector afterwards.
    markdown += is.Body.size();
  }
  const auto made = invoice::NewReport(std::move(issues), creditor, &debtor, 120, {}, {});
  if (!made) {
    state.SkipWithError(made.error().message.c_str());
    return;
  }
  const auto& report = *made;

  size_t bytes = 0;
  for (auto _ : state) {
    auto html = invoice::ToHTML(report);
    if (!html) state.SkipWithError(html.error().message.c_str());
    // Holds the size from the latest iteration, which is what html_kb reports after the loop; a
    // failed rendering counts as 0.
    bytes = html ? html->size() : 0;
    benchmark::DoNotOptimize(html);
  }
  state.counters["markdown_kb"] = static_cast<double>(markdown) / 1024;
  state.counters["html_kb"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_Document)->Arg(1000)->Unit(benchmark::kMillisecond);

// Parts of the document on their own: the description without its info
// block, and the QR bill.
void BM_CleanBody(benchmark::State& state) {
  invoice::Issue is;
  is.Body = documentDescription(1);
  for (auto _ : state) benchmark::DoNotOptimize(is.CleanBody());
}
BENCHMARK(BM_CleanBody)->Unit(benchmark::kMicrosecond);

void BM_QRBill(benchmark::State& state) {
  qrbill::Party creditor;
  creditor.Name = "Muster Software GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  // No issues are needed here, and the creditor stands in as debtor too. The report is built once,
  // so the loop measures Bill.HTML() alone.
  const auto report = invoice::NewReport({}, creditor, &creditor, 120, {}, {});
  if (!report) {
    state.SkipWithError(report.error().message.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(report->Bill.HTML());
}
BENCHMARK(BM_QRBill)->Unit(benchmark::kMillisecond);

}  // namespace
