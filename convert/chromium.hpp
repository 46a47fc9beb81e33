#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/timepoint.hpp"

namespace convert {

// Converts HTML documents to PDF with a local headless Chromium, printed as
// the Gotenberg form asks: the document's A4 pages without margins, print
// media, no header or footer lines, backgrounds. Each conversion runs one
// browser in a fresh temporary folder (its profile, home and the document,
// 0600), removed afterwards; the browser resolves no host name, so the page
// loads nothing from the network.
class Chromium {
 public:
  // The browser at path, which must be an executable file; or, with an empty
  // path, the first of chromium and chromium-browser on PATH. None when there
  // is no such browser. The browser is not started.
  // The PDF may hold at most maxPdf bytes, named maxPdfName in the message.
  static std::optional<Chromium> Find(const std::string& path, platform::Duration deadline,
                                      uint64_t maxPdf = uint64_t{100} << 20,
                                      std::string maxPdfName = {});

  // Prints the document and returns the PDF as a stream, read whole and
  // checked to be a whole PDF within its bound. The browser is ended
  // with its whole process group when the deadline passes or this process
  // receives SIGINT, SIGTERM or SIGHUP (which then takes effect once the
  // temporary folder is gone). Errors name the program and carry the last
  // lines of its standard error: "/usr/bin/chromium: exit status 1: <lines>".
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(const std::string& html) const;
  // The same for the document in pieces, written one after the other.
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(
      std::span<const std::string> pieces) const;

  const std::string& Program() const { return program_; }

 private:
  Chromium(std::string program, platform::Duration deadline, uint64_t maxPdf,
           std::string maxPdfName)
      : program_(std::move(program)),
        deadline_(deadline),
        maxPdf_(maxPdf),
        maxPdfName_(std::move(maxPdfName)) {}

  std::string program_;
  platform::Duration deadline_;
  uint64_t maxPdf_;
  std::string maxPdfName_;
};

}  // namespace convert
