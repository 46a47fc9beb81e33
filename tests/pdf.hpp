#pragma once

// Test support: prints HTML with headless Chromium and reads PDF pages back
// with poppler and ZXing, as a person holding the PDF would see them.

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

// Renders one page (1-based) in grey and returns the bytes of the first QR
// code ZXing finds on it.
std::optional<std::string> ScanQR(const std::filesystem::path& pdf, int page,
                                  const std::filesystem::path& dir);

}  // namespace testing_support
