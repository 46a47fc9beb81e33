#pragma once

#include <memory>
#include <string>

#include "platform/error.hpp"
#include "platform/reader.hpp"

namespace convert {

// Converts HTML documents to PDF on a Gotenberg server, through its Chromium
// HTML route. Holds only the server's base URL; any number of conversions.
class Service {
 public:
  // Posts the document as index.html with A4 pages and no margins, and returns
  // the PDF as a stream read from the open answer once its status is 200.
  // The open transfer keeps the document it sends.
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) const;

 private:
  friend platform::Result<Service> New(std::string hostname);
  explicit Service(std::string hostname) : hostname_(std::move(hostname)) {}

  std::string hostname_;  // scheme, host and optional port; the route is appended as text
};

// The service for the server at hostname. Only the empty text is refused; the
// server is not contacted.
platform::Result<Service> New(std::string hostname);

}  // namespace convert
