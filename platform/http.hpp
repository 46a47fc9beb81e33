#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/reader.hpp"
#include "platform/retry.hpp"

namespace platform {

// One part of a multipart/form-data body. An empty file name makes a plain
// field; an empty content type sends none.
struct FormPart {
  std::string Name{};
  std::string FileName{};
  std::string ContentType{};
  std::string Data{};
  std::vector<std::string> Pieces{};  // sent after Data, one after the other, without a copy
};

// A time limit and the setting that sets it, which messages name.
struct TimeLimit {
  Duration Length{0};  // zero: no limit
  std::string Name{};  // "limits.request"
};

// The bounds of one exchange. Every failure at a bound is marked gaveUp and
// says which bound it was: "no complete answer within 1m0s (limits.request)".
struct HttpLimits {
  static constexpr size_t kIdleBytes = 1024;

  TimeLimit Connect{};  // to have the connection, TLS included
  // Once the answer's body flows, fewer than kIdleBytes arriving in this long
  // ends the exchange. The wait for its first byte is bounded by Total alone.
  TimeLimit Idle{};
  TimeLimit Total{};                            // the whole exchange, from Started
  std::optional<Steady::time_point> Started{};  // unset: when the exchange starts
  // A later end that is not this request's own, such as the whole run's.
  std::optional<Steady::time_point> End{};
  TimeLimit EndLimit{};  // what End is, for messages
  size_t MaxBody = 0;    // the answer's body at most; zero: no bound
  std::string MaxBodyName{};
};

// An HTTP request over http or https. Redirects on the same scheme, host and
// port are followed, others refused; the path is sent exactly as written (no
// "." or ".." resolution); TCP keep-alive is on.
struct HttpRequest {
  std::string Method = "GET";
  std::string URL{};
  std::vector<std::string> Headers{};  // "Name: value"; line breaks are refused
  std::string Body{};                  // sent when not empty and Form is empty
  std::vector<FormPart> Form{};        // not empty: sent as multipart/form-data, in order
  HttpLimits Limits{};
};

// The status and header lines of the final answer (after redirects).
struct HttpHead {
  long Status = 0;
  std::string StatusLine;                                    // code and reason, "404 Not Found"
  std::vector<std::pair<std::string, std::string>> Headers;  // in the order received

  // The first header of that name, compared without regard to case.
  std::optional<std::string_view> Header(std::string_view name) const;
  bool OK() const { return Status >= 200 && Status <= 299; }
};

// A complete answer.
struct HttpResponse : HttpHead {
  std::string Body;
};

// An answer whose body is still on the way: Body reads it from the open
// transfer, and a transfer that breaks off is a read error.
struct HttpStream : HttpHead {
  std::unique_ptr<Reader> Body;
};

// Whether url is plain http to a host other than the loopback (localhost,
// 127.0.0.0/8, ::1), where what is sent can be read on the way.
bool InTheClear(std::string_view url);

// Checks that url parses as a URL; the error shows it redacted.
Result<void> CheckURL(std::string_view url);

// Sends the request and collects the whole answer. Any answer is a response,
// whatever its status; transport failures are errors that show the URL redacted.
Result<HttpResponse> Send(const HttpRequest& request);

// Sends the request and returns as soon as the final answer's headers have
// arrived; errors as for Send, and the body's read errors alike. The open
// transfer holds the request; handing it over saves a copy of its body.
Result<HttpStream> Open(const HttpRequest& request);
Result<HttpStream> Open(HttpRequest&& request);

// Sends the request, which must be idempotent, like Send, and tries again on a
// failed or broken connection and on the answers 429, 502, 503 and 504, after
// the policy's waits or the answer's Retry-After, as long as the limits'
// Total and End leave time. Giving up reads "GET URL: gave up after 4 tries
// and 21 s: 503 Service Unavailable" and is marked gaveUp.
Result<HttpResponse> SendRetrying(const HttpRequest& request, const RetryPolicy& policy);

// Idempotent requests sent side by side over the thread's connections, at most
// inFlight at a time, each tried again on its own as SendRetrying does (its
// limits' Started, when unset, is its first try); the answers come out in
// request order. A request waiting for its next try is not in flight, and the
// policy's Sleep is not used. Only the 2 * inFlight requests from the next one
// to be taken on are started, so that while one is slow at most 2 * inFlight - 1
// finished answers wait for it. A request that fails for good ends the batch: the later
// ones are cancelled (a connection left half-way is closed, not reused), the
// earlier ones run on, and Next hands over those before it, then the failure.
// Dropping the batch cancels what is on the way.
class HttpBatch {
 public:
  // request(i) makes the i-th of count requests, when it is first started.
  HttpBatch(std::function<HttpRequest(size_t)> request, size_t count, RetryPolicy policy,
            size_t inFlight);
  HttpBatch(const HttpBatch&) = delete;
  HttpBatch& operator=(const HttpBatch&) = delete;
  ~HttpBatch();

  // The next answer in request order, whatever its status; nothing once every
  // request's answer has been taken; the batch's failure from then on.
  Result<std::optional<HttpResponse>> Next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
