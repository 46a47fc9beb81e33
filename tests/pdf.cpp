/*
 * Drives pdftotext, pdftoppm and chromium as child processes and turns the files they write into
 * values a test can compare. The commands go through run, which hands them to RunProcess and
 * passes back the status and, on request, the printed text. ReadPages and ScanQR load the tool's
 * result from the caller's dir, and what they return holds its own copies of the data.
 */
#include "tests/pdf.hpp"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/process.hpp"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Runs a tool to its end; its status, or -1 after the time-out.
int run(std::vector<std::string> args, std::string* output = nullptr) {
  testing_support::Launch launch;
  launch.argv = std::move(args);
  const auto outcome = RunProcess(launch);
  if (output != nullptr) *output = outcome.out + outcome.err;
  return outcome.status;
}

// The pattern's leading blank keeps a name from matching the tail of a longer one. The 3 added to
// the name's length skips that blank, the equals sign and the opening quote; strtod then stops at
// the closing quote. A missing attribute gives -1.
double attribute(std::string_view tag, std::string_view name) {
  const auto at = tag.find(fmt::format(" {}=\"", name));
  if (at == tag.npos) return -1;
  return std::strtod(std::string(tag.substr(at + name.size() + 3)).c_str(), nullptr);
}

// For "&amp;" at 0 the semicolon is at 4, so substr(1, 3) is "amp" and reading goes on at 5. An
// entity other than amp, lt and gt becomes a double quote.
std::string unescapeXML(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const auto end = s.find(';', i);
    const auto entity = s.substr(i + 1, end - i - 1);
    out += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : "\"";
    i = end;
  }
  return out;
}

}  // namespace

std::vector<Page> ReadPages(const fs::path& pdf, const fs::path& dir) {
  const auto out = dir / "words.html";
  // A failed conversion is recorded but does not stop the scan; an empty text simply yields no
  // pages.
  EXPECT_EQ(run({"pdftotext", "-bbox-layout", pdf.string(), out.string()}), 0);
  const std::string xml = ReadFile(out);
  std::vector<Page> pages;
  for (size_t pos = 0; (pos = xml.find('<', pos)) != xml.npos;) {
    const auto close = xml.find('>', pos);
    const std::string_view tag(xml.data() + pos, close - pos + 1);
    if (tag.starts_with("<page ")) {
      pages.push_back({attribute(tag, "width"), attribute(tag, "height"), {}});
    } else if (tag.starts_with("<word ") && !pages.empty()) {
      const auto end = xml.find("</word>", close);
      pages.back().words.push_back(
          {attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"),
           attribute(tag, "yMax"),
           unescapeXML(std::string_view(xml).substr(close + 1, end - close - 1))});
    }
    pos = close;
  }
  return pages;
}

std::optional<std::string> ScanQR(const fs::path& pdf, int page, const fs::path& dir) {
  const auto prefix = dir / fmt::format("page{}", page);
  const auto p = std::to_string(page);
  // -singlefile keeps the page number out of the output name, so the file is exactly prefix plus
  // ".pgm".
  if (run({"pdftoppm", "-r", "150", "-gray", "-f", p, "-l", p, "-singlefile", pdf.string(),
           prefix.string()}) != 0) {
    return std::nullopt;
  }
  // Binary PGM: "P5 <width> <height> <maxval>" and one byte per pixel.
  const std::string pgm = ReadFile(prefix.string() + ".pgm");
  std::istringstream header(pgm);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  header >> magic >> width >> height >> maxval;
  // One blank byte ends the header: for "P5 4 2 255\n" tellg gives 10, the pixels start at 11 and
  // the file needs at least 19 bytes.
  const auto offset = static_cast<size_t>(header.tellg()) + 1;
  if (magic != "P5" || maxval != 255 || pgm.size() < offset + size_t(width) * height) {
    return std::nullopt;
  }
  // The view only borrows the bytes, so pgm must live until ReadBarcode is done.
  const ZXing::ImageView image(reinterpret_cast<const uint8_t*>(pgm.data() + offset), width, height,
                               ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  const auto result = ZXing::ReadBarcode(image, hints);
  if (!result.isValid()) return std::nullopt;
  return std::string(result.bytes().begin(), result.bytes().end());
}

// The pointers lead into words and hold only while this page lives and its list is unchanged.
std::vector<const Word*> Page::find(std::string_view text) const {
  std::vector<const Word*> found;
  for (const auto& w : words) {
    if (w.text == text) found.push_back(&w);
  }
  return found;
}

std::string Page::text() const {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

int PrintToPdf(const fs::path& html, const fs::path& pdf, const fs::path& profile_dir,
               std::string* log) {
  std::vector<std::string> chromium = {
      "chromium",
      "--headless",
      "--no-pdf-header-footer",
      "--print-to-pdf=" + pdf.string(),
      "--user-data-dir=" + profile_dir.string(),
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-dev-shm-usage",
  };
  // Chromium's sandbox refuses to run as root.
  if (geteuid() == 0) chromium.push_back("--no-sandbox");
  chromium.push_back("file://" + fs::absolute(html).string());
  return run(chromium, log);
}

}  // namespace testing_support
