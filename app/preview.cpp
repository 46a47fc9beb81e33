/*
 * Produces the text a create run shows, a table for the preview and a one-line summary for a
 * finished invoice, and tests whether a target folder can take a file. PreviewTable collects all
 * rows first and leaves the layout to Columns, since a column's width is known only once every
 * cell is.
 */
#include "app/preview.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file.hpp"
#include "platform/quote.hpp"
#include "qrbill/rules.hpp"

namespace app {

namespace {

// The longest title the table shows, in characters.
constexpr size_t kTitleWidth = 50;

enum class Align { Left, Right };

// Rows of cells, written in columns as wide as their widest cell, two
// blanks apart; widths count characters, not bytes.
std::string Columns(const std::vector<std::array<std::string, 5>>& rows,
                    const std::array<Align, 5>& align) {
  // Starts at zero, as the first pass only ever raises each width.
  std::array<size_t, 5> width{};
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      width[i] = std::max(width[i], qrbill::CharacterCount(row[i]));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // Cannot underflow, because the width is the largest count in that column. Counting
      // characters keeps a title with "ü", two bytes in UTF-8, in line.
      const std::string pad(width[i] - qrbill::CharacterCount(row[i]), ' ');
      if (i > 0) line += "  ";
      // Under the 8-character heading "duration", a right-aligned "3.50 h" gets two blanks in
      // front.
      line += align[i] == Align::Left ? row[i] + pad : pad + row[i];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + '\n';
  }
  return out;
}

std::string Issues(size_t n) { return fmt::format("{} issue{}", n, n == 1 ? "" : "s"); }

}  // namespace

std::string PreviewTable(const invoice::Report& report, const invoice::Window& window,
                         const platform::Time& now) {
  // A window without an end is shown as ending now.
  std::string out = fmt::format("billing window: {} to {}\n\n", invoice::fmtDateTime(window.Since),
                                invoice::fmtDateTime(window.Until.value_or(now)));
  std::vector<std::array<std::string, 5>> rows;
  rows.push_back({"repository", "issue", "title", "duration", "amount"});
  for (const invoice::Issue& issue : report.Issues) {
    rows.push_back({platform::Excerpt(issue.Owner + "/" + issue.Repository, kTitleWidth),
                    issue.Shorthand(), platform::Excerpt(issue.Title, kTitleWidth),
                    invoice::fmtDuration(issue.Duration), report.applyRate(issue.Duration)});
  }
  // The issue count takes the title column, so the totals line up under their own columns.
  rows.push_back({"total", "", Issues(report.Issues.size()),
                  invoice::fmtDuration(report.TotalDuration()), "CHF " + report.TotalAmount()});
  // Without a VAT rate the net total is the last row.
  if (report.Terms.VatRate > 0) {
    rows.push_back({"", "", fmt::format("VAT {}%", invoice::RateText(report.Terms.VatRate)), "",
                    "CHF " + report.VatAmount()});
    rows.push_back({"", "", "total incl. VAT", "", "CHF " + report.GrossAmount()});
  }
  out += Columns(rows, {Align::Left, Align::Left, Align::Left, Align::Right, Align::Right});
  return out;
}

// States the gross amount, while the preview's "total" row is net.
std::string Summary(const invoice::Report& report, std::string_view destination) {
  const std::string invoice =
      report.Bill.Reference.empty() ? "invoice" : "invoice " + report.Bill.Reference;
  return fmt::format("{}: {}, {}, CHF {}, {}", invoice, Issues(report.Issues.size()),
                     invoice::fmtDuration(report.TotalDuration()), report.GrossAmount(),
                     destination);
}

platform::Result<void> CheckFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "out/x.html" gives "out" and "x.html" gives ".". For "/x.html" the slash is at 0, and the
  // minimum length of 1 keeps "/" instead of an empty name.
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
  struct stat info {};
  // stat follows symbolic links, so a link to a folder passes, while a plain file in its place is
  // refused.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return platform::fail(fmt::format("the folder {} of {} does not exist", folder, path));
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    return platform::fail(fmt::format("the folder {} of {} cannot be written: {}", folder, path,
                                      std::strerror(errno)));
  }
  return {};
}

}  // namespace app
