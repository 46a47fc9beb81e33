#include "platform/http.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <deque>
#include <tuple>

#include "platform/ascii.hpp"
#include "platform/bytesize.hpp"
#include "platform/duration.hpp"
#include "platform/quote.hpp"
#include "platform/text.hpp"
#include "platform/tls.hpp"
#include "platform/url.hpp"

namespace platform {

namespace {

// libcurl's global set-up, done once before the first handle.
struct CurlGlobal {
  CURLcode code;
  CurlGlobal() : code(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
  ~CurlGlobal() {
    if (code == CURLE_OK) curl_global_cleanup();
  }
};

// Reasons for answers whose status line carries none (HTTP/2).
std::string_view Reason(long status) {
  static constexpr std::pair<long, std::string_view> kReasons[] = {
      {200, "OK"},
      {201, "Created"},
      {204, "No Content"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {409, "Conflict"},
      {422, "Unprocessable Party"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return reason;
  }
  return "";
}

// Answers that libcurl follows to their Location instead of handing them on.
bool Followed(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The room to make for an answer's body before it arrives, from its
// Content-Length: within the bound on bodies, and never much on a peer's word.
size_t ExpectedBody(const HttpHead& head, size_t bound) {
  const auto length = head.Header("Content-Length");
  size_t n = 0;
  if (!length ||
      std::from_chars(length->data(), length->data() + length->size(), n).ec != std::errc{}) {
    return 0;
  }
  constexpr size_t kMost = 64 << 20;
  return std::min({n, kMost, bound == 0 ? kMost : bound});
}

// The scheme the URL starts with, as Go's URL parser reads it; empty without one.
std::string_view SchemeOf(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == url.npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  const auto valid = [](char c) { return IsAlnum(c) || c == '+' || c == '-' || c == '.'; };
  if (!IsLetter(scheme[0]) || !std::ranges::all_of(scheme, valid)) {
    return {};
  }
  return scheme;
}

bool IsHttpScheme(std::string_view scheme) {
  return EqualFoldASCII(scheme, "http") || EqualFoldASCII(scheme, "https");
}

bool ValidMethod(std::string_view method) {
  return !method.empty() &&
         std::ranges::all_of(method, [](char c) { return IsAlnum(c) || c == '-' || c == '_'; });
}

// The scheme, host and port of a URL, as a redirect must keep them; empty
// texts for one that does not parse.
std::tuple<std::string, std::string, std::string> Origin(CURLU* url) {
  std::tuple<std::string, std::string, std::string> origin;
  const std::pair<CURLUPart, std::string*> parts[] = {{CURLUPART_SCHEME, &std::get<0>(origin)},
                                                      {CURLUPART_HOST, &std::get<1>(origin)},
                                                      {CURLUPART_PORT, &std::get<2>(origin)}};
  for (const auto& [part, text] : parts) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      *text = value;
      std::ranges::transform(*text, text->begin(), ToLower);
      curl_free(value);
    }
  }
  return origin;
}

// The absolute URL that location, read against base, names; empty when either
// does not parse.
std::string Resolve(const char* base, std::string_view location) {
  CURLU* url = curl_url();
  if (url == nullptr) return {};
  std::string resolved;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, std::string(location).c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    resolved = text;
    curl_free(text);
  }
  curl_url_cleanup(url);
  return resolved;
}

bool SameOrigin(const std::string& a, const std::string& b) {
  CURLU* x = curl_url();
  CURLU* y = curl_url();
  bool same = x != nullptr && y != nullptr &&
              curl_url_set(x, CURLUPART_URL, a.c_str(), 0) == CURLUE_OK &&
              curl_url_set(y, CURLUPART_URL, b.c_str(), 0) == CURLUE_OK && Origin(x) == Origin(y);
  curl_url_cleanup(x);
  curl_url_cleanup(y);
  return same;
}

std::string Limit(const TimeLimit& limit) {
  return limit.Name.empty() ? FormatDuration(limit.Length)
                            : fmt::format("{} ({})", FormatDuration(limit.Length), limit.Name);
}

Result<void> SetUp(CURLcode code) {
  if (code != CURLE_OK) return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(code)));
  return {};
}

// One multi handle for all the transfers of a thread. libcurl keeps in it the
// connections it opened and the CA store it loaded, so that a run reaches
// each service over one connection and reads a bundle of roots once.
class Pool {
 public:
  static CURLM* ForThisThread() {
    thread_local const Pool pool;
    return pool.multi_;
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

 private:
  Pool() : multi_(curl_multi_init()) {}
  ~Pool() {
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }
  CURLM* multi_;
};

// One transfer on the thread's multi handle, driven forward only while its
// reader waits for bytes; another transfer open on the same thread pauses
// once it holds kHeld bytes that nobody reads, so that at most about what one
// step delivers is held in memory.
class Transfer final : public Reader {
 public:
  // The transfer keeps the request: libcurl reads the body from it as it sends.
  static Result<std::unique_ptr<Transfer>> Start(HttpRequest request);
  // The same for a request that outlives the transfer, bounded by limits in
  // place of its own, without a copy of its body.
  static Result<std::unique_ptr<Transfer>> Start(const HttpRequest& request,
                                                 const HttpLimits& limits);

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() override;

  // Drives the transfer until the final answer's headers are in, and returns them.
  Result<HttpHead> AwaitHead();
  // The final answer's headers, once they are in.
  HttpHead TakeHead();

  Result<size_t> Read(std::span<char> buffer) override;

  // Whether the transfer failed in a way that another try may cure: no
  // connection, or one that broke off.
  bool Transient() const;

  // For a transfer that runs beside others, driven by its owner through Step
  // rather than by reading: the whole body is kept, never paused for.
  void Collect() { collect_ = true; }
  // Moves every transfer of the thread on, without waiting.
  static CURLMcode Step(CURLM* multi);
  // Ends the transfer when it has passed one of its bounds; whether it has ended so.
  bool CheckBounds(Steady::time_point now);
  // When CheckBounds may next find a bound passed.
  Steady::time_point NextBound() const;
  bool HeadIn() const { return final_; }
  bool Finished() const { return done_ || broken_.has_value(); }
  void Break(Error error) { broken_ = std::move(error); }
  // The whole body of a finished transfer, or its failure.
  Result<std::string> TakeBody();

 private:
  Transfer() = default;
  Result<void> setUp();
  // Moves the transfer on until done(), waiting for the socket in between.
  template <class Done>
  Result<void> driveUntil(Done done);
  Error failure(CURLcode code) const;
  // Ends the transfer at a bound, with the reason.
  void giveUp(std::string reason);
  // Counts bytes that arrived for the idle bound.
  void arrived(size_t bytes, bool body);

  static constexpr size_t kHeld = 256 * 1024;

  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);

  // The multipart body as libcurl reads it: the parts' data in place, between
  // the boundary and header texts, without a copy of its own.
  struct FormBody {
    std::vector<std::string> texts;        // boundary lines and part headers
    std::vector<std::string_view> pieces;  // in the order sent
    size_t piece = 0;                      // the piece being read, and where in it
    size_t at = 0;
  };
  Result<void> setUpForm();
  static size_t OnFormRead(char* buffer, size_t size, size_t count, void* body);
  static int OnFormSeek(void* body, curl_off_t offset, int origin);

  std::optional<HttpRequest> owned_;
  const HttpRequest* request_ = nullptr;  // owned_ or the caller's
  HttpLimits limits_;
  FormBody form_;
  std::string formType_;  // the Content-Type header line with the boundary

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  bool added_ = false;
  curl_slist* headers_ = nullptr;
  std::string url_;
  char detail_[CURL_ERROR_SIZE] = "";

  HttpHead head_;
  long status_ = 0;     // of the answer whose headers are coming in
  bool final_ = false;  // the final answer's headers are complete
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  bool driving_ = false;         // this transfer's reader waits for it
  bool collect_ = false;         // keeps the whole body
  bool paused_ = false;          // paused while another transfer was driven
  std::optional<Error> broken_;  // the multi interface itself failed

  std::string pending_;  // body bytes not read yet, from offset_
  size_t offset_ = 0;

  Steady::time_point end_ = Steady::time_point::max();
  std::string endReason_;
  Steady::time_point window_{};  // the idle bound's window began
  size_t windowBytes_ = 0;
  bool flowing_ = false;  // body bytes have come
  size_t bodyBytes_ = 0;  // of the answer whose headers came last
  bool tooLarge_ = false;
  std::optional<std::string> refused_;  // a redirect not followed
};

Result<std::unique_ptr<Transfer>> Transfer::Start(HttpRequest request) {
  static const CurlGlobal global;
  if (global.code != CURLE_OK) {
    return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(global.code)));
  }
  std::unique_ptr<Transfer> transfer(new Transfer());
  transfer->limits_ = request.Limits;
  transfer->request_ = &transfer->owned_.emplace(std::move(request));
  HB_TRY(transfer->setUp());
  return transfer;
}

Result<std::unique_ptr<Transfer>> Transfer::Start(const HttpRequest& request,
                                                  const HttpLimits& limits) {
  static const CurlGlobal global;
  if (global.code != CURLE_OK) {
    return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(global.code)));
  }
  std::unique_ptr<Transfer> transfer(new Transfer());
  transfer->limits_ = limits;
  transfer->request_ = &request;
  HB_TRY(transfer->setUp());
  return transfer;
}

Result<void> Transfer::setUp() {
  const HttpRequest& request = *request_;
  if (!ValidMethod(request.Method)) return fail("HTTP set-up: invalid method");
  multi_ = Pool::ForThisThread();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) {
    return fail("HTTP set-up: cannot create a transfer handle");
  }
  url_ = request.URL;
  // libcurl would guess http for a URL without a scheme and send it, and a
  // token with it, in the clear.
  if (const std::string_view scheme = SchemeOf(url_); !IsHttpScheme(scheme)) {
    return fail(fmt::format("{} {}: unsupported protocol scheme {}", request.Method,
                            RedactURL(url_), Quote(scheme)));
  }

  for (const std::string& header : request.Headers) {
    // A value with a line break would smuggle in header lines of its own.
    if (header.find_first_of("\r\n") != header.npos) {
      return fail("HTTP set-up: a header line holds a line break");
    }
  }
  const bool has_body = !request.Form.empty() || !request.Body.empty();
  std::vector<const char*> lines;
  for (const std::string& header : request.Headers) lines.push_back(header.c_str());
  if (!request.Form.empty()) {
    HB_TRY(setUpForm());
    lines.push_back(formType_.c_str());
  }
  // libcurl would otherwise wait for a "100 Continue" before larger bodies.
  if (has_body) lines.push_back("Expect:");
  for (const char* line : lines) {
    curl_slist* grown = curl_slist_append(headers_, line);
    if (grown == nullptr) return fail("HTTP set-up: out of memory for headers");
    headers_ = grown;
  }

  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https")));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "")));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L)));
  // Without a time limit, keep-alive probes are what notices a vanished peer.
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L)));
  HB_TRY(ConfigureTLS(easy_));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str())));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, detail_)));
  HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_PRIVATE, this)));

  if (!request.Form.empty()) {
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POST, 1L)));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_READFUNCTION, OnFormRead)));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_READDATA, &form_)));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, OnFormSeek)));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_SEEKDATA, &form_)));
    curl_off_t size = 0;
    for (const std::string_view piece : form_.pieces) size += static_cast<curl_off_t>(piece.size());
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, size)));
  } else if (has_body) {
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(request.Body.size()))));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.Body.data())));
  } else if (request.Method == "POST") {
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, 0L)));
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "")));
  } else {
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L)));
  }
  const bool post = has_body || request.Method == "POST";
  if (request.Method != (post ? "POST" : "GET")) {
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.Method.c_str())));
  }

  if (const CURLMcode code = curl_multi_add_handle(multi_, easy_); code != CURLM_OK) {
    return fail(fmt::format("HTTP set-up: {}", curl_multi_strerror(code)));
  }
  added_ = true;

  const HttpLimits& limits = request.Limits;
  const Steady::time_point now = Steady::now();
  window_ = now;
  if (limits.Total.Length > Duration::zero()) {
    end_ = limits.Started.value_or(now) + limits.Total.Length;
    endReason_ = "no complete answer within " + Limit(limits.Total);
  }
  if (limits.End && *limits.End < end_) {
    end_ = *limits.End;
    endReason_ = "the time limit of " + Limit(limits.EndLimit) + " ran out";
  }
  if (limits.Connect.Length > Duration::zero()) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limits.Connect.Length);
    HB_TRY(
        SetUp(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ms.count()))));
  }
  return {};
}

void Transfer::giveUp(std::string reason) {
  const char* method = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_METHOD, &method);
  broken_ = Error{
      fmt::format("{} {}: {}", method != nullptr ? method : "request", RedactURL(url_), reason),
      true};
}

void Transfer::arrived(size_t bytes, bool body) {
  const Steady::time_point now = Steady::now();
  if (body && !flowing_) {
    flowing_ = true;
    window_ = now;
    windowBytes_ = 0;
  }
  windowBytes_ += bytes;
  if (windowBytes_ >= HttpLimits::kIdleBytes) {
    window_ = now;
    windowBytes_ = 0;
  }
}

bool Transfer::Transient() const {
  if (broken_ || tooLarge_ || refused_) return false;
  switch (result_) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

Transfer::~Transfer() {
  if (added_) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  // The form and the header list stay in use until the handle is gone.
  curl_slist_free_all(headers_);
}

CURLMcode Transfer::Step(CURLM* multi) {
  int running = 0;
  const CURLMcode code = curl_multi_perform(multi, &running);
  int queued = 0;
  // The messages of every transfer on the thread come in here.
  while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner != nullptr) {
      owner->done_ = true;
      owner->result_ = message->data.result;
    }
  }
  return code;
}

bool Transfer::CheckBounds(Steady::time_point now) {
  if (broken_) return true;
  if (done_) return false;
  const HttpLimits& limits = limits_;
  if (now >= end_) {
    giveUp(endReason_);
    return true;
  }
  if (limits.Idle.Length > Duration::zero() && flowing_ && now - window_ >= limits.Idle.Length) {
    giveUp(
        fmt::format("fewer than {} bytes came in {}", HttpLimits::kIdleBytes, Limit(limits.Idle)));
    return true;
  }
  return false;
}

Steady::time_point Transfer::NextBound() const {
  const Duration idle = limits_.Idle.Length;
  if (idle > Duration::zero() && flowing_) return std::min(end_, window_ + idle);
  return end_;
}

Result<std::string> Transfer::TakeBody() {
  if (broken_) return std::unexpected(*broken_);
  if (result_ != CURLE_OK) return std::unexpected(failure(result_));
  std::string body = std::move(pending_);
  body.erase(0, offset_);
  pending_.clear();
  offset_ = 0;
  return body;
}

template <class Done>
Result<void> Transfer::driveUntil(Done done) {
  driving_ = true;
  struct Idle {
    bool& driving;
    ~Idle() { driving = false; }
  } idle{driving_};
  if (paused_) {
    paused_ = false;
    window_ = Steady::now();
    windowBytes_ = 0;
    if (const CURLcode code = curl_easy_pause(easy_, CURLPAUSE_CONT); code != CURLE_OK) {
      broken_ = Error{fmt::format("{}: {}", RedactURL(url_), curl_easy_strerror(code))};
    }
  }
  while (!done()) {
    if (CheckBounds(Steady::now())) return std::unexpected(*broken_);
    CURLMcode code = Step(multi_);
    if (code == CURLM_OK && !done() && !done_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Steady::now());
      const int wait = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, 200));
      code = curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
    }
    if (code != CURLM_OK) {
      broken_ = Error{fmt::format("{}: {}", RedactURL(url_), curl_multi_strerror(code))};
    }
    if (done_) break;
  }
  return {};
}

Error Transfer::failure(CURLcode code) const {
  const char* method = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_METHOD, &method);
  const std::string what =
      fmt::format("{} {}", method != nullptr ? method : "request", RedactURL(url_));
  const HttpLimits& limits = limits_;
  if (refused_) return Error{fmt::format("{}: {}", what, *refused_)};
  if (tooLarge_) {
    return Error{fmt::format("{}: the answer is larger than {}{}", what, FormatSize(limits.MaxBody),
                             limits.MaxBodyName.empty() ? "" : " (" + limits.MaxBodyName + ")")};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && limits.Connect.Length > Duration::zero()) {
    return Error{fmt::format("{}: no connection within {}", what, Limit(limits.Connect)), true};
  }
  return Error{fmt::format("{}: {}", what, *detail_ != '\0' ? detail_ : curl_easy_strerror(code))};
}

Result<HttpHead> Transfer::AwaitHead() {
  HB_TRY(driveUntil([this] { return final_; }));
  if (!final_ && result_ != CURLE_OK) return std::unexpected(failure(result_));
  return TakeHead();
}

HttpHead Transfer::TakeHead() {
  HttpHead head = std::move(head_);
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &head.Status);
  if (std::string_view(head.StatusLine).find(' ') == std::string_view::npos) {
    head.StatusLine = fmt::format("{} {}", head.Status, Reason(head.Status));
    while (head.StatusLine.ends_with(' ')) head.StatusLine.pop_back();
  }
  return head;
}

Result<size_t> Transfer::Read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (offset_ == pending_.size()) {
    pending_.clear();
    offset_ = 0;
    HB_TRY(driveUntil([this] { return !pending_.empty(); }));
    if (pending_.empty()) {
      if (result_ != CURLE_OK) return std::unexpected(failure(result_));
      return 0;
    }
  }
  const size_t n = std::min(buffer.size(), pending_.size() - offset_);
  std::memcpy(buffer.data(), pending_.data() + offset_, n);
  offset_ += n;
  return n;
}

namespace {

// A name or file name inside the quotes of Content-Disposition, escaped as
// browsers and libcurl do.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// The boundary comes from the kernel's random source; libcurl's own form
// would seed OpenSSL's generator for it.
Result<void> Transfer::setUpForm() {
  unsigned char random[12];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    return fail(
        fmt::format("HTTP set-up: no random boundary for the form: {}", std::strerror(errno)));
  }
  std::string boundary = "------------------------";
  for (const unsigned char byte : random) boundary += fmt::format("{:02x}", byte);
  formType_ = "Content-Type: multipart/form-data; boundary=" + boundary;

  // Every text first, so that the views into them stay put.
  std::vector<std::string>& texts = form_.texts;
  texts.reserve(request_->Form.size() + 1);
  for (const FormPart& part : request_->Form) {
    std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=";
    AppendQuoted(head, part.Name);
    if (!part.FileName.empty()) {
      head += "; filename=";
      AppendQuoted(head, part.FileName);
    }
    head += "\r\n";
    if (!part.ContentType.empty()) head += "Content-Type: " + part.ContentType + "\r\n";
    head += "\r\n";
    texts.push_back(std::move(head));
  }
  texts.push_back("--" + boundary + "--\r\n");
  for (size_t i = 0; i < request_->Form.size(); ++i) {
    const FormPart& part = request_->Form[i];
    form_.pieces.insert(form_.pieces.end(), {texts[i], part.Data});
    form_.pieces.insert(form_.pieces.end(), part.Pieces.begin(), part.Pieces.end());
    form_.pieces.emplace_back("\r\n");
  }
  form_.pieces.emplace_back(texts.back());
  return {};
}

size_t Transfer::OnFormRead(char* buffer, size_t size, size_t count, void* body) {
  auto& form = *static_cast<FormBody*>(body);
  const size_t room = size * count;
  size_t n = 0;
  while (n < room && form.piece < form.pieces.size()) {
    const std::string_view piece = form.pieces[form.piece];
    const size_t take = std::min(room - n, piece.size() - form.at);
    std::memcpy(buffer + n, piece.data() + form.at, take);
    n += take;
    form.at += take;
    if (form.at == piece.size()) {
      ++form.piece;
      form.at = 0;
    }
  }
  return n;
}

// libcurl rewinds the form when it sends it again, after a redirect.
int Transfer::OnFormSeek(void* body, curl_off_t offset, int origin) {
  auto& form = *static_cast<FormBody*>(body);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  auto left = static_cast<size_t>(offset);
  form.piece = 0;
  form.at = 0;
  while (form.piece < form.pieces.size() && left >= form.pieces[form.piece].size()) {
    left -= form.pieces[form.piece].size();
    ++form.piece;
  }
  if (form.piece == form.pieces.size() && left > 0) return CURL_SEEKFUNC_CANTSEEK;
  form.at = left;
  return CURL_SEEKFUNC_OK;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.bodyBytes_ += n;
  const size_t bound = t.limits_.MaxBody;
  if (bound != 0 && t.bodyBytes_ > bound) {
    t.tooLarge_ = true;
    return 0;  // ends the transfer with a write error
  }
  if (!t.driving_ && !t.collect_ && t.pending_.size() - t.offset_ >= kHeld) {
    t.bodyBytes_ -= n;  // libcurl hands the same bytes again once resumed
    t.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t.arrived(n, true);
  t.pending_.append(data, n);
  return n;
}

// Called once per header line. A status line starts a new answer, so that only
// the final answer of a redirect chain is kept; the blank line ends its headers.
size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  t.arrived(line.size(), false);
  if (line.starts_with("HTTP/")) {
    t.head_.Headers.clear();
    t.pending_.clear();
    t.bodyBytes_ = 0;
    const size_t blank = line.find(' ');
    t.head_.StatusLine = blank == line.npos ? "" : TrimSpace(line.substr(blank + 1));
    const std::string_view status = t.head_.StatusLine;
    t.status_ = 0;
    std::from_chars(status.data(), status.data() + status.size(), t.status_);
  } else if (TrimSpace(line).empty()) {
    const auto location = t.head_.Header("Location");
    if (Followed(t.status_) && location) {
      // Another server would get the request's credentials, and answer in place of this one.
      const char* current = nullptr;
      curl_easy_getinfo(t.easy_, CURLINFO_EFFECTIVE_URL, &current);
      const std::string from = current != nullptr ? current : t.url_;
      const std::string to = Resolve(from.c_str(), *location);
      if (!SameOrigin(from, to)) {
        t.refused_ = fmt::format("redirected to {}, not followed: it is not on {}",
                                 RedactURL(to.empty() ? *location : to), RedactURL(from));
        return 0;
      }
    }
    if (t.status_ >= 200 && !(Followed(t.status_) && location)) {
      t.final_ = true;
      if (t.collect_) t.pending_.reserve(ExpectedBody(t.head_, t.limits_.MaxBody));
    }
  } else if (const size_t colon = line.find(':'); colon != line.npos) {
    t.head_.Headers.emplace_back(TrimSpace(line.substr(0, colon)),
                                 TrimSpace(line.substr(colon + 1)));
  }
  return size * count;
}

}  // namespace

std::optional<std::string_view> HttpHead::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (EqualFoldASCII(key, name)) return value;
  }
  return std::nullopt;
}

Result<void> CheckURL(std::string_view url) {
  // Other schemes form a request that sending refuses.
  if (!IsHttpScheme(SchemeOf(url))) return {};
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return fail("URL set-up: out of memory");
  const CURLUcode code = curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0);
  curl_url_cleanup(parsed);
  if (code != CURLUE_OK) {
    return fail(fmt::format("parse {}: {}", RedactURL(url), curl_url_strerror(code)));
  }
  return {};
}

bool InTheClear(std::string_view url) {
  if (!EqualFoldASCII(SchemeOf(url), "http")) return false;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return true;
  std::string host;
  if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    host = std::get<1>(Origin(parsed));
  }
  curl_url_cleanup(parsed);
  in_addr v4{};
  const bool loopback4 =
      inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
  return !(host == "localhost" || host.ends_with(".localhost") || loopback4 || host == "[::1]");
}

Result<HttpStream> Open(const HttpRequest& request) { return Open(HttpRequest(request)); }

Result<HttpStream> Open(HttpRequest&& request) {
  auto transfer = HB_TRY(Transfer::Start(std::move(request)));
  HttpStream stream;
  static_cast<HttpHead&>(stream) = HB_TRY(transfer->AwaitHead());
  stream.Body = std::move(transfer);
  return stream;
}

namespace {

bool Overloaded(long status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

// Retry-After as seconds or as an HTTP date; nothing when it is neither.
std::optional<Duration> RetryAfter(const HttpHead& head) {
  const auto value = head.Header("Retry-After");
  if (!value) return std::nullopt;
  int64_t seconds = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  if (ec != std::errc{} || end != value->data() + value->size()) {
    const time_t at = curl_getdate(std::string(*value).c_str(), nullptr);
    if (at < 0) return std::nullopt;
    seconds = static_cast<int64_t>(at - std::time(nullptr));
  }
  return std::chrono::seconds(std::clamp<int64_t>(seconds, 0, 24 * 3600));
}

// The failure without the request that the give-up message names already.
std::string WithoutRequest(const Error& error, std::string_view what) {
  std::string_view text = error.message;
  if (text.starts_with(what) && text.substr(what.size()).starts_with(": ")) {
    text.remove_prefix(what.size() + 2);
  }
  return std::string(text);
}

// Starts the clock of limits at now unless it runs already, and returns when
// every try must be over: the total bound from that start or the later end,
// whichever comes first.
Steady::time_point TriesEnd(HttpLimits& limits, Steady::time_point now) {
  if (!limits.Started) limits.Started = now;
  Steady::time_point end = Steady::time_point::max();
  if (limits.Total.Length > Duration::zero()) end = *limits.Started + limits.Total.Length;
  if (limits.End) end = std::min(end, *limits.End);
  return end;
}

Attempt SendOnce(const HttpRequest& request, const HttpLimits& limits, std::string_view what,
                 HttpResponse& out) {
  auto started = Transfer::Start(request, limits);
  if (!started) return {.result = std::unexpected(started.error())};
  Transfer& transfer = **started;
  const auto failed = [&](const Error& error) {
    return Attempt{.result = std::unexpected(error),
                   .transient = transfer.Transient(),
                   .reason = WithoutRequest(error, what)};
  };
  auto head = transfer.AwaitHead();
  if (!head) return failed(head.error());
  if (Overloaded(head->Status)) {
    return {.result = fail(fmt::format("{}: {}", what, head->StatusLine)),
            .transient = true,
            .retryAfter = RetryAfter(*head),
            .reason = head->StatusLine};
  }
  auto body = ReadAll(transfer, ExpectedBody(*head, limits.MaxBody));
  if (!body) return failed(body.error());
  static_cast<HttpHead&>(out) = std::move(*head);
  out.Body = std::move(*body);
  return {.result = {}};
}

}  // namespace

Result<HttpResponse> SendRetrying(const HttpRequest& request, const RetryPolicy& policy) {
  // Each try is bounded from the first one's start; the request itself, whose
  // body may be large, is not copied.
  HttpLimits limits = request.Limits;
  const Steady::time_point end = TriesEnd(limits, Steady::now());
  const std::string what = fmt::format("{} {}", request.Method, RedactURL(request.URL));
  HttpResponse response;
  HB_TRY(Retry(policy, what, end, [&] { return SendOnce(request, limits, what, response); }));
  return response;
}

struct HttpBatch::State {
  // One request from its first try to its answer.
  struct Slot {
    HttpRequest request;
    std::string what;                      // "GET URL", as messages name the request
    std::optional<Retrying> retrying{};    // from the first try on
    std::unique_ptr<Transfer> transfer{};  // while a try is in flight
    std::optional<HttpHead> head{};        // of the try in flight, once in
    Steady::time_point ready{};            // when the next try may start
    std::optional<Result<HttpResponse>> outcome{};
  };

  // The requests started and not taken span at most this many times inFlight.
  static constexpr size_t kWindow = 2;

  std::function<HttpRequest(size_t)> make;
  size_t count;
  RetryPolicy policy;
  size_t inFlight;
  size_t next = 0;            // the index of window.front()
  std::deque<Slot> window{};  // the requests started and not taken, in order
  std::optional<Error> failed{};

  // Cancels the requests after the one at position at of the window.
  void cancelAfter(size_t at) {
    window.erase(window.begin() + static_cast<std::ptrdiff_t>(at) + 1, window.end());
    count = next + at + 1;
  }

  // Ends the try in flight with what it came to, and schedules the next one.
  void finish(size_t at, Attempt attempt, Steady::time_point now) {
    Slot& slot = window[at];
    slot.transfer.reset();
    slot.head.reset();
    Duration wait{};
    if (auto done = slot.retrying->After(std::move(attempt), wait)) {
      if (*done) return;  // the answer is in the outcome already
      slot.outcome = std::unexpected(std::move(done->error()));
      cancelAfter(at);
      return;
    }
    slot.ready = now + wait;
  }

  // Starts the slot's next try.
  void start(size_t at, Steady::time_point now) {
    Slot& slot = window[at];
    if (!slot.retrying) {
      slot.retrying.emplace(policy, slot.what, TriesEnd(slot.request.Limits, now));
    }
    auto started = Transfer::Start(slot.request);
    if (!started) return finish(at, {.result = std::unexpected(started.error())}, now);
    slot.transfer = std::move(*started);
    slot.transfer->Collect();
  }

  // Looks at the try in flight: done, failed, over a bound or answered with a
  // status that asks for another try.
  void check(size_t at, Steady::time_point now) {
    Slot& slot = window[at];
    Transfer& t = *slot.transfer;
    const auto broke = [&](const Error& error) {
      return Attempt{.result = std::unexpected(error),
                     .transient = t.Transient(),
                     .reason = WithoutRequest(error, slot.what)};
    };
    if (!t.Finished() && t.CheckBounds(now)) {
      auto body = t.TakeBody();
      return finish(at, broke(body.error()), now);
    }
    if (t.HeadIn() && !slot.head) {
      slot.head = t.TakeHead();
      if (Overloaded(slot.head->Status)) {
        const HttpHead& head = *slot.head;
        return finish(at,
                      {.result = fail(fmt::format("{}: {}", slot.what, head.StatusLine)),
                       .transient = true,
                       .retryAfter = RetryAfter(head),
                       .reason = head.StatusLine},
                      now);
      }
    }
    if (!t.Finished()) return;
    auto body = t.TakeBody();
    if (!body) return finish(at, broke(body.error()), now);
    HttpResponse response;
    static_cast<HttpHead&>(response) = slot.head ? std::move(*slot.head) : t.TakeHead();
    response.Body = std::move(*body);
    slot.outcome = std::move(response);
    finish(at, {.result = {}}, now);
  }

  // Moves the requests on until the front one has its outcome.
  void run() {
    CURLM* multi = Pool::ForThisThread();
    while (!window.empty() && !window.front().outcome) {
      Steady::time_point now = Steady::now();
      size_t flying = 0;
      for (const Slot& slot : window) flying += slot.transfer ? 1 : 0;
      for (size_t at = 0; at < window.size() && flying < inFlight; ++at) {
        Slot& slot = window[at];
        if (slot.transfer || slot.outcome || slot.ready > now) continue;
        start(at, now);
        if (window.size() <= at) break;
        flying += window[at].transfer ? 1 : 0;
      }
      if (const CURLMcode code = Transfer::Step(multi); code != CURLM_OK) {
        for (Slot& slot : window) {
          if (slot.transfer) {
            slot.transfer->Break(
                Error{fmt::format("{}: {}", slot.what, curl_multi_strerror(code))});
          }
        }
      }
      now = Steady::now();
      for (size_t at = 0; at < window.size(); ++at) {
        if (window[at].transfer) check(at, now);
      }
      if (window.front().outcome) break;

      // Until something arrives, a bound passes or a try that may start is due.
      flying = 0;
      for (const Slot& slot : window) flying += slot.transfer ? 1 : 0;
      Steady::time_point wake = now + std::chrono::milliseconds(200);
      for (const Slot& slot : window) {
        if (slot.transfer) {
          wake = std::min(wake, slot.transfer->NextBound());
        } else if (!slot.outcome && flying < inFlight) {
          wake = std::min(wake, slot.ready);
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
      const int ms = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, 200));
      if (const CURLMcode code = curl_multi_poll(multi, nullptr, 0, ms, nullptr);
          code != CURLM_OK) {
        for (Slot& slot : window) {
          if (slot.transfer) {
            slot.transfer->Break(
                Error{fmt::format("{}: {}", slot.what, curl_multi_strerror(code))});
          }
        }
      }
    }
  }
};

HttpBatch::HttpBatch(std::function<HttpRequest(size_t)> request, size_t count, RetryPolicy policy,
                     size_t inFlight)
    : state_(new State{.make = std::move(request),
                       .count = count,
                       .policy = std::move(policy),
                       .inFlight = std::max<size_t>(inFlight, 1),
                       .window = {},
                       .failed = {}}) {}

HttpBatch::~HttpBatch() = default;

Result<std::optional<HttpResponse>> HttpBatch::Next() {
  State& s = *state_;
  if (s.failed) return std::unexpected(*s.failed);
  while (s.window.size() < State::kWindow * s.inFlight && s.next + s.window.size() < s.count) {
    HttpRequest request = s.make(s.next + s.window.size());
    std::string what = fmt::format("{} {}", request.Method, RedactURL(request.URL));
    s.window.push_back({.request = std::move(request), .what = std::move(what)});
  }
  if (s.window.empty()) return std::nullopt;
  s.run();
  State::Slot slot = std::move(s.window.front());
  s.window.pop_front();
  ++s.next;
  if (!*slot.outcome) {
    s.window.clear();
    s.failed = slot.outcome->error();
    return std::unexpected(*s.failed);
  }
  return std::move(**slot.outcome);
}

Result<HttpResponse> Send(const HttpRequest& request) {
  HttpStream stream = HB_TRY(Open(request));
  HttpResponse response;
  response.Body = HB_TRY(ReadAll(*stream.Body, ExpectedBody(stream, request.Limits.MaxBody)));
  static_cast<HttpHead&>(response) = std::move(stream);
  return response;
}

}  // namespace platform
