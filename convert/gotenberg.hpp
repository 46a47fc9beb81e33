#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/http.hpp"
#include "platform/reader.hpp"

namespace convert {

// Converts HTML documents to PDF on a Gotenberg server, through its Chromium
// HTML route. Holds only the server's base URL; any number of conversions.
// How a conversion is bounded and retried: Limits.MaxBody bounds the PDF.
struct Requests {
  platform::HttpLimits Limits{};
  platform::RetryPolicy Retry{};
};

class Service {
 public:
  // Posts the document as index.html with A4 pages and no margins, trying
  // again after transient faults, and returns the whole PDF, read into memory
  // once its status is 200. An answer that is not a whole PDF is refused,
  // naming the server, the answer's Content-Type and its first bytes.
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) const;
  // The same for the document in pieces, sent one after the other.
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(
      std::vector<std::string> pieces) const;

 private:
  friend platform::Result<Service> New(std::string hostname, Requests requests);
  Service(std::string hostname, Requests requests)
      : hostname_(std::move(hostname)), requests_(std::move(requests)) {}

  std::string hostname_;  // scheme, host and optional port; the route is appended as text
  Requests requests_;
};

// The service for the server at hostname. Only the empty text is refused; the
// server is not contacted.
platform::Result<Service> New(std::string hostname, Requests requests = {});

}  // namespace convert
