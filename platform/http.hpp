#pragma once

#include <curl/curl.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"

namespace platform {

// The final answer of an HTTP exchange (after redirects).
struct HttpResponse {
  long Status = 0;
  std::string StatusLine;                                    // code and reason, "404 Not Found"
  std::vector<std::pair<std::string, std::string>> Headers;  // in the order received
  std::string Body;

  // The first header of that name, compared without regard to case.
  std::optional<std::string_view> Header(std::string_view name) const;
  bool OK() const { return Status >= 200 && Status <= 299; }
};

// Owns one libcurl easy handle, set up for http and https only, following
// redirects, with the TLS set-up of platform/tls.hpp applied.
class HttpHandle {
 public:
  static Result<HttpHandle> New();

  HttpHandle(HttpHandle&& other) noexcept : curl_(std::exchange(other.curl_, nullptr)) {}
  HttpHandle& operator=(HttpHandle&& other) noexcept;
  HttpHandle(const HttpHandle&) = delete;
  HttpHandle& operator=(const HttpHandle&) = delete;
  ~HttpHandle();

  // For setting the method and body of requests other than GET.
  CURL* get() const noexcept { return curl_; }

  // Sends the request set up on the handle to url with the given header lines
  // ("Name: value") and collects the answer. Any answer is a response, whatever
  // its status; transport failures are errors that show the URL redacted.
  Result<HttpResponse> Perform(const std::string& url, std::span<const std::string> headers);

 private:
  explicit HttpHandle(CURL* curl) : curl_(curl) {}

  CURL* curl_;
};

// GET url with the given header lines.
Result<HttpResponse> HttpGet(const std::string& url, std::span<const std::string> headers);

}  // namespace platform
