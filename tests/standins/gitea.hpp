#pragma once

// A stand-in Gitea tracker on a loopback port, for tests, the demo and the
// benchmarks.

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/standins/stall.hpp"
#include "tests/support/loopback.hpp"

namespace standins {

// One issue as the stand-in holds it.
struct TrackerIssue {
  int64_t number = 0;
  std::string title;  // empty: "Issue <number>"
  std::string body = "```info\nduration: 1h\n```\n";
  std::string state = "closed";  // "open" or "closed"
  std::string updated;           // RFC 3339; since and before filter on it, as Gitea does
  bool closed_at_set = true;     // a closed issue carries closed_at = updated
};

// How an answer goes wrong, as a failing Gitea or a proxy in front of it
// sends it.
enum class Fault {
  None,
  Status500,      // 500 with Gitea's JSON error whose message, as in production, is empty
  MalformedJSON,  // 200 with the answer's JSON text cut off half-way, and that length
  WrongShape,     // 200 with an object where the issue list belongs, a list for the version
  NumberForText,  // 200 with a number where a text belongs: the titles, the version
  BreakMidPage,   // 200 with the whole answer's length, then the connection closes half-way
  Status503,      // 503 from a proxy in front, with Retry-After when retry_after is set
  Status429,      // 429 Too Many Requests, with Retry-After when retry_after is set
  Silent,         // takes the request and never answers
  HeadersStall,   // sends the headers, then nothing
  BodyStall,      // sends half of the answer, then nothing
  Drip,           // sends the answer one byte every 200 ms
};

// One request as the stand-in received it.
struct SeenRequest {
  std::string line;  // "GET /api/v1/version HTTP/1.1"
  std::string authorization;
  std::string content_type;
};

// Answers like Gitea's REST API: /api/v1/version; 401 for a wrong token (a
// request without one is anonymous); 404 with a JSON message for an unknown
// repository; issue listings filtered by state (default "open") and by since
// and before, at most 50 per page, with X-Total-Count.
class Gitea {
 public:
  // Serves on the given loopback port, or on one the system picks with 0.
  explicit Gitea(std::string token, int port = 0);
  ~Gitea();
  Gitea(const Gitea&) = delete;
  Gitea& operator=(const Gitea&) = delete;

  std::string url() const { return running_->url(); }
  int port() const { return running_->port(); }
  std::vector<SeenRequest> seen() const;
  // The most listing requests that were being answered at one time.
  int most_listings_at_once() const;

  // Set before clients call.
  std::string version = "1.21.4";
  bool send_total = true;
  bool ignore_page = false;  // answers every page with the first
  Fault version_fault = Fault::None;
  Fault listing_fault = Fault::None;  // on every listing from page fault_page on
  int fault_page = 1;
  bool fault_page_only = false;  // the listing fault on page fault_page alone
  std::map<int, std::chrono::milliseconds> page_delays;  // a listing page answered that late
  int faulty_answers = -1;       // how many answers get their fault; -1: every one
  std::string retry_after;       // the Retry-After of a 503 or 429
  bool overlap_pages = false;    // each page after the first begins with the last of the one before
  std::string redirect_listing;  // not empty: listings answer 302 to this base URL instead
  std::map<std::string, std::vector<TrackerIssue>> repos;  // by "owner/repo"

 private:
  void list(const httplib::Request& req, httplib::Response& res);
  // The fault for this answer, counting it against faulty_answers.
  Fault take(Fault fault);
  // Sends the answer, spoilt by the fault.
  void respond(httplib::Response& res, Fault fault, const std::string& body_json);

  std::string token_;
  httplib::Server server_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  int faulted_ = 0;
  int listings_ = 0;  // being answered now
  int mostListings_ = 0;
  Stall stall_;
  std::optional<testing_support::LoopbackServer> running_;  // last: stops before what handlers use
};

// Issues closed one after another going back from `newest`, spread in turn
// over the repositories, each with a German Markdown description of about
// `body_bytes` bytes (task lists, tables, code, links) behind its info block.
std::map<std::string, std::vector<TrackerIssue>> SampleIssues(const std::vector<std::string>& repos,
                                                              int count, size_t body_bytes,
                                                              const std::string& newest);

}  // namespace standins
