#pragma once

#include <memory>
#include <optional>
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
  static std::optional<Chromium> Find(const std::string& path, platform::Duration deadline);

  // Prints the document and returns the PDF as a stream. The browser is ended
  // with its whole process group when the deadline passes or this process
  // receives SIGINT, SIGTERM or SIGHUP (which then takes effect once the
  // temporary folder is gone). Errors name the program and carry the last
  // lines of its standard error: "/usr/bin/chromium: exit status 1: <lines>".
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(const std::string& html) const;

  const std::string& Program() const { return program_; }

 private:
  Chromium(std::string program, platform::Duration deadline)
      : program_(std::move(program)), deadline_(deadline) {}

  std::string program_;
  platform::Duration deadline_;
};

}  // namespace convert
