/*
 * Drives outside tools through RunProcess and turns what they leave on disk into values that tests
 * can compare. An HTML file becomes a PDF; from there one path gives pages with words and their
 * boxes, in points, and another gives grey pixels, from which ZXing reads a QR code. The
 * intermediate files go to the folder that the caller passes in, which has to exist.
 */
#include "tests/support/pdf.hpp"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/process.hpp"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Runs a tool to its end; its status, or -1 after the time-out.
int Run(std::vector<std::string> args, std::string* output = nullptr) {
  testing_support::Launch launch;
  launch.argv = std::move(args);
  const auto outcome = RunProcess(launch);
  // All of standard output comes first, then all of standard error, whatever order they were
  // written in.
  if (output != nullptr) *output = outcome.out + outcome.err;
  return outcome.status;
}

// The blank before the name keeps it from matching the tail of a longer one. For xMin the search
// hits ' xMin="', whose length is the name's 4 plus 3, and strtod stops at the closing quote. A
// missing attribute gives -1.
double Attribute(std::string_view tag, std::string_view name) {
  const auto at = tag.find(fmt::format(" {}=\"", name));
  if (at == tag.npos) return -1;
  return std::strtod(std::string(tag.substr(at + name.size() + 3)).c_str(), nullptr);
}

std::string UnescapeXML(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const auto end = s.find(';', i);
    const auto entity = s.substr(i + 1, end - i - 1);
    out += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : "\"";
    // Jumps to the semicolon, and the loop's own step goes past it, so "A&amp;B" becomes "A&B".
    i = end;
  }
  return out;
}

}  // namespace

// A failing pdftotext is recorded as a test failure without ending the test, so callers should
// still check how many pages they get.
std::vector<Page> ReadPages(const fs::path& pdf, const fs::path& dir) {
  const auto out = dir / "words.html";
  EXPECT_EQ(Run({"pdftotext", "-bbox-layout", pdf.string(), out.string()}), 0);
  const std::string xml = ReadFile(out);
  std::vector<Page> pages;
  // A scan from tag to tag, no full XML parse: a page tag opens a new page, and each word tag adds
  // to the page opened last. Other tags are passed over.
  for (size_t pos = 0; (pos = xml.find('<', pos)) != xml.npos;) {
    const auto close = xml.find('>', pos);
    const std::string_view tag(xml.data() + pos, close - pos + 1);
    if (tag.starts_with("<page ")) {
      pages.push_back({Attribute(tag, "width"), Attribute(tag, "height"), {}});
    } else if (tag.starts_with("<word ") && !pages.empty()) {
      const auto end = xml.find("</word>", close);
      pages.back().words.push_back(
          {Attribute(tag, "xMin"), Attribute(tag, "yMin"), Attribute(tag, "xMax"),
           Attribute(tag, "yMax"),
           UnescapeXML(std::string_view(xml).substr(close + 1, end - close - 1))});
    }
    pos = close;
  }
  return pages;
}

// There are 25.4 mm to the inch, so at 150 dpi x = 25.4 falls on pixel 150. Points beyond the
// right or bottom edge count as not dark.
bool GrayImage::darkAt(double x, double y) const {
  const auto px = static_cast<int>(x / 25.4 * dpi), py = static_cast<int>(y / 25.4 * dpi);
  return px >= 0 && py >= 0 && px < width && py < height && at(px, py) < 128;
}

std::optional<GrayImage> RenderPage(const fs::path& pdf, int page, int dpi, const fs::path& dir) {
  // Page and resolution are in the name, so renderings of one page at two resolutions do not
  // overwrite each other.
  const auto prefix = dir / fmt::format("page{}-{}dpi", page, dpi);
  const auto p = std::to_string(page);
  // With -singlefile pdftoppm adds no page number, which makes the file name predictable: the
  // prefix plus ".pgm".
  if (Run({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-f", p, "-l", p, "-singlefile",
           pdf.string(), prefix.string()}) != 0) {
    return std::nullopt;
  }
  // Binary PGM: "P5 <width> <height> <maxval>" and one byte per pixel.
  const std::string pgm = ReadFile(prefix.string() + ".pgm");
  std::istringstream header(pgm);
  std::string magic;
  GrayImage image;
  int maxval = 0;
  header >> magic >> image.width >> image.height >> maxval;
  // One single whitespace byte separates the header from the pixels. It is skipped by count,
  // because a pixel byte may itself look like whitespace. In "P5\n1240 1754\n255\n" reading stops
  // at 16 and the pixels start at 17.
  const auto offset = static_cast<size_t>(header.tellg()) + 1;
  const size_t size = size_t(image.width) * size_t(image.height);
  // A maximum of 255 ensures one byte per pixel, and the size test keeps the copy below within the
  // file.
  if (magic != "P5" || maxval != 255 || pgm.size() < offset + size) return std::nullopt;
  image.dpi = dpi;
  image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(offset),
                      pgm.begin() + static_cast<std::ptrdiff_t>(offset + size));
  return image;
}

std::optional<std::string> ReadQR(const GrayImage& page) {
  const ZXing::ImageView image(page.pixels.data(), page.width, page.height,
                               ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  const auto result = ZXing::ReadBarcode(image, hints);
  if (!result.isValid()) return std::nullopt;
  // Takes the raw bytes, not ZXing's text, so that no character set conversion comes between the
  // code and the comparison.
  return std::string(result.bytes().begin(), result.bytes().end());
}

// A page that cannot be rendered and a page without a readable code both give nullopt.
std::optional<std::string> ScanQR(const fs::path& pdf, int page, const fs::path& dir) {
  const auto image = RenderPage(pdf, page, 150, dir);
  if (!image) return std::nullopt;
  return ReadQR(*image);
}

// Matches whole words only. The pointers lead into this page's words and become invalid when the
// page goes or its words change.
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
  // The arguments go to the program without a shell, so paths with blanks need no quoting.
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
  return Run(chromium, log);
}

}  // namespace testing_support
