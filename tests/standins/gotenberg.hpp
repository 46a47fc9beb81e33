#pragma once

// A stand-in Gotenberg conversion server on a loopback port, for tests, the
// demo and the benchmarks.

#include <httplib.h>

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/standins/stall.hpp"
#include "tests/support/loopback.hpp"

namespace standins {

// One part of a received multipart form.
struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

// How a conversion that was asked for correctly ends.
enum class Breakage {
  None,
  Status503,     // Gotenberg busy or its Chromium gone: 503 and no PDF
  AfterHeaders,  // 200 and the PDF's length, then the connection closes
  MidBody,       // 200, then the connection closes after half the PDF
  Silent,        // takes the form and never answers
  HeadersStall,  // 200 and the headers, then nothing
  BodyStall,     // 200 and half the PDF, then nothing
  Drip,          // 200 and the PDF one byte every 200 ms
  Empty,         // 200 with no body
  Html,          // 200 with a proxy's HTML page
  Truncated,     // 200 with the first half of the PDF as the whole answer
  Status429,     // 429 Too Many Requests, with Retry-After when retry_after is set
};

// Answers POST /forms/chromium/convert/html like Gotenberg: 400 unless the
// form is the file part "files" named index.html followed by the eight page
// fields with the invoice's values; otherwise 200 with the PDF that headless
// Chromium prints from the received index.html, or with fixed bytes.
class Gotenberg {
 public:
  // Serves on the given loopback port, or on one the system picks with 0.
  explicit Gotenberg(int port = 0);
  ~Gotenberg();
  Gotenberg(const Gotenberg&) = delete;
  Gotenberg& operator=(const Gotenberg&) = delete;

  std::string url() const { return running_->url(); }
  int port() const { return running_->port(); }
  // The forms received on the route, in order.
  std::vector<std::vector<FormPart>> forms() const;

  // Set before clients call.
  std::optional<std::string> pdf;  // the answer's bytes; unset: printed by Chromium
  Breakage breakage = Breakage::None;
  int faulty_answers = -1;          // how many answers break; -1: every one
  std::string retry_after;          // the Retry-After of a 503 or 429
  std::optional<std::string> keep;  // a file each accepted document is written to

 private:
  void convert(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& read);

  httplib::Server server_;
  mutable std::mutex mutex_;
  std::vector<std::vector<FormPart>> forms_;
  int broken_ = 0;
  Stall stall_;
  std::optional<testing_support::LoopbackServer> running_;  // last: stops before what handlers use
};

// What is wrong with a conversion form, or an empty text when nothing is.
std::string CheckForm(const std::vector<FormPart>& parts);

// Prints an HTML document with headless Chromium; the PDF's bytes, or what
// went wrong.
std::expected<std::string, std::string> PrintWithChromium(const std::string& html);

}  // namespace standins
