#pragma once

// Test support: prints HTML with headless Chromium and reads PDF pages back
// with poppler and ZXing, as a person holding the PDF would see them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Prints the HTML file to a PDF file with headless Chromium (A4 from the
// document's own page rule, no header or footer); a browser profile is kept
// in profile_dir. Chromium's status, or -1 after the time-out; its output in log.
int PrintToPdf(const std::filesystem::path& html, const std::filesystem::path& pdf,
               const std::filesystem::path& profile_dir, std::string* log = nullptr);

struct Word {
  double xMin, yMin, xMax, yMax;  // points, origin at the top left
  std::string text;
};

struct Page {
  double width, height;
  std::vector<Word> words;  // in reading order

  std::vector<const Word*> find(std::string_view text) const;
  // The words joined by blanks.
  std::string text() const;
};

// The pages of a PDF with their word boxes, from pdftotext -bbox-layout; dir
// takes the intermediate file.
std::vector<Page> ReadPages(const std::filesystem::path& pdf, const std::filesystem::path& dir);

// One page rendered in grey: a byte per pixel, 0 black, row by row.
struct GrayImage {
  int width = 0, height = 0;
  double dpi = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Whether the pixel at x, y millimetres from the top left is dark (below 128).
  bool darkAt(double x, double y) const;
};

// Renders one page (1-based) in grey with pdftoppm at dpi; dir takes the file.
std::optional<GrayImage> RenderPage(const std::filesystem::path& pdf, int page, int dpi,
                                    const std::filesystem::path& dir);

// The bytes of the first QR code ZXing finds in the image.
std::optional<std::string> ReadQR(const GrayImage& image);

// Renders one page (1-based) in grey at 150 dpi and returns the bytes of the
// first QR code ZXing finds on it.
std::optional<std::string> ScanQR(const std::filesystem::path& pdf, int page,
                                  const std::filesystem::path& dir);

}  // namespace testing_support
