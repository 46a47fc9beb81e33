// Rendering the descriptions of a report of 1,000 issues with 2 KB of
// Markdown each, the larger part of the document's time (document_bench).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/descriptions.hpp"
#include "description/description.hpp"
#include "description/markdown.hpp"
#include "description/sanitize.hpp"

namespace {

using namespace description;
using bench::issueDescription;

// The descriptions of the first count issues, or only those without raw HTML.
std::vector<std::string> Descriptions(int count, bool withRawHTML = true) {
  std::vector<std::string> all;
  all.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (withRawHTML || i % 10 != 0) all.push_back(issueDescription(i));
  }
  return all;
}

// The whole pipeline the document runs for each issue, over all of them.
void RenderAll(benchmark::State& state, const std::vector<std::string>& all) {
  size_t bytes = 0;
  for (const auto& d : all) bytes += d.size();
  for (auto _ : state) {
    for (const auto& d : all) {
      benchmark::DoNotOptimize(ToHTML(d, 3));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["bytes_per_description"] =
      static_cast<double>(bytes) / static_cast<double>(all.size());
}

void BM_Report1000(benchmark::State& state) { RenderAll(state, Descriptions(1000)); }
BENCHMARK(BM_Report1000)->Unit(benchmark::kMillisecond);

// The same, appended to one buffer as the document writes them.
void BM_Report1000Appended(benchmark::State& state) {
  const std::vector<std::string> all = Descriptions(1000);
  size_t bytes = 0;
  for (const auto& d : all) bytes += d.size();
  std::string document;
  for (auto _ : state) {
    document.clear();
    for (const auto& d : all) AppendHTML(document, d, 3);
    benchmark::DoNotOptimize(document.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Report1000Appended)->Unit(benchmark::kMillisecond);

// The 900 of them without raw HTML, which the writer sanitizes by itself.
void BM_DescriptionsWithoutRawHTML(benchmark::State& state) {
  RenderAll(state, Descriptions(1000, false));
}
BENCHMARK(BM_DescriptionsWithoutRawHTML)->Unit(benchmark::kMillisecond);

// One description without and one with raw HTML, whole.
void BM_DescriptionHTML(benchmark::State& state) {
  std::string md = issueDescription(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ToHTML(md, 3));
}
BENCHMARK(BM_DescriptionHTML)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The steps one by one, for one description.
void BM_MdToHTML(benchmark::State& state) {
  std::string md = issueDescription(1);
  for (auto _ : state) benchmark::DoNotOptimize(mdToHTML(md));
}
BENCHMARK(BM_MdToHTML)->Unit(benchmark::kMicrosecond);

void BM_Checkboxes(benchmark::State& state) {
  std::string md = issueDescription(1);
  for (auto _ : state) benchmark::DoNotOptimize(markdownCheckboxesToHTML(md));
}
BENCHMARK(BM_Checkboxes)->Unit(benchmark::kMicrosecond);

void BM_OffsetHTags(benchmark::State& state) {
  std::string html = mdToHTML(issueDescription(1));
  for (auto _ : state) benchmark::DoNotOptimize(offsetHTags(3, html));
}
BENCHMARK(BM_OffsetHTags)->Unit(benchmark::kMicrosecond);

void BM_SanitizeHTML(benchmark::State& state) {
  std::string html = offsetHTags(3, mdToHTML(issueDescription(1)));
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeHTML(html));
}
BENCHMARK(BM_SanitizeHTML)->Unit(benchmark::kMicrosecond);

}  // namespace
