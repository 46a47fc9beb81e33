#include "platform/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/ascii.hpp"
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

Result<void> SetUp(CURLcode code) {
  if (code != CURLE_OK) return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(code)));
  return {};
}

// One transfer on its own multi handle, driven forward only while its reader
// waits for bytes, so that at most what one step delivers is held in memory.
class Transfer final : public Reader {
 public:
  // The transfer keeps the request: libcurl reads the body from it as it sends.
  static Result<std::unique_ptr<Transfer>> Start(HttpRequest request);

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() override;

  // Drives the transfer until the final answer's headers are in, and returns them.
  Result<HttpHead> AwaitHead();

  Result<size_t> Read(std::span<char> buffer) override;

 private:
  Transfer() = default;
  Result<void> setUp();
  // Moves the transfer on until done(), waiting for the socket in between.
  template <class Done>
  Result<void> driveUntil(Done done);
  Error failure(CURLcode code) const;

  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);

  // A form part's data as libcurl reads it, without a copy of its own.
  struct PartSource {
    std::string_view data;
    size_t at = 0;
  };
  static size_t OnPartRead(char* buffer, size_t size, size_t count, void* source);
  static int OnPartSeek(void* source, curl_off_t offset, int origin);

  HttpRequest request_;
  std::vector<PartSource> sources_;  // one per form part, never reallocated

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  bool added_ = false;
  curl_slist* headers_ = nullptr;
  curl_mime* form_ = nullptr;
  std::string url_;
  char detail_[CURL_ERROR_SIZE] = "";

  HttpHead head_;
  long status_ = 0;     // of the answer whose headers are coming in
  bool final_ = false;  // the final answer's headers are complete
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  std::optional<Error> broken_;  // the multi interface itself failed

  std::string pending_;  // body bytes not read yet, from offset_
  size_t offset_ = 0;
};

Result<std::unique_ptr<Transfer>> Transfer::Start(HttpRequest request) {
  static const CurlGlobal global;
  if (global.code != CURLE_OK) {
    return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(global.code)));
  }
  std::unique_ptr<Transfer> transfer(new Transfer());
  transfer->request_ = std::move(request);
  HB_TRY(transfer->setUp());
  return transfer;
}

Result<void> Transfer::setUp() {
  const HttpRequest& request = request_;
  if (!ValidMethod(request.Method)) return fail("HTTP set-up: invalid method");
  multi_ = curl_multi_init();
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

  if (!request.Form.empty()) {
    form_ = curl_mime_init(easy_);
    if (form_ == nullptr) return fail("HTTP set-up: cannot create a form");
    sources_.reserve(request.Form.size());
    for (const FormPart& part : request.Form) {
      curl_mimepart* p = curl_mime_addpart(form_);
      if (p == nullptr) return fail("HTTP set-up: cannot add a form part");
      HB_TRY(SetUp(curl_mime_name(p, part.Name.c_str())));
      if (!part.FileName.empty()) HB_TRY(SetUp(curl_mime_filename(p, part.FileName.c_str())));
      if (!part.ContentType.empty()) HB_TRY(SetUp(curl_mime_type(p, part.ContentType.c_str())));
      PartSource& source = sources_.emplace_back(PartSource{part.Data});
      HB_TRY(SetUp(curl_mime_data_cb(p, static_cast<curl_off_t>(part.Data.size()), OnPartRead,
                                     OnPartSeek, nullptr, &source)));
    }
    HB_TRY(SetUp(curl_easy_setopt(easy_, CURLOPT_MIMEPOST, form_)));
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
  return {};
}

Transfer::~Transfer() {
  if (added_) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  // The form and the header list stay in use until the handle is gone.
  curl_mime_free(form_);
  curl_slist_free_all(headers_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

template <class Done>
Result<void> Transfer::driveUntil(Done done) {
  while (!done()) {
    if (broken_) return std::unexpected(*broken_);
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (code == CURLM_OK && !done() && !done_) {
      code = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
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
  return Error{fmt::format("{} {}: {}", method != nullptr ? method : "request", RedactURL(url_),
                           *detail_ != '\0' ? detail_ : curl_easy_strerror(code))};
}

Result<HttpHead> Transfer::AwaitHead() {
  HB_TRY(driveUntil([this] { return final_; }));
  if (!final_ && result_ != CURLE_OK) return std::unexpected(failure(result_));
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

size_t Transfer::OnPartRead(char* buffer, size_t size, size_t count, void* source) {
  auto& part = *static_cast<PartSource*>(source);
  const size_t n = std::min(size * count, part.data.size() - part.at);
  std::memcpy(buffer, part.data.data() + part.at, n);
  part.at += n;
  return n;
}

// libcurl rewinds the form when it sends it again, after a redirect.
int Transfer::OnPartSeek(void* source, curl_off_t offset, int origin) {
  auto& part = *static_cast<PartSource*>(source);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > part.data.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  part.at = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->pending_.append(data, size * count);
  return size * count;
}

// Called once per header line. A status line starts a new answer, so that only
// the final answer of a redirect chain is kept; the blank line ends its headers.
size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t.head_.Headers.clear();
    t.pending_.clear();
    const size_t blank = line.find(' ');
    t.head_.StatusLine = blank == line.npos ? "" : TrimSpace(line.substr(blank + 1));
    const std::string_view status = t.head_.StatusLine;
    t.status_ = 0;
    std::from_chars(status.data(), status.data() + status.size(), t.status_);
  } else if (TrimSpace(line).empty()) {
    if (t.status_ >= 200 && !(Followed(t.status_) && t.head_.Header("Location"))) t.final_ = true;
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

Result<HttpStream> Open(const HttpRequest& request) { return Open(HttpRequest(request)); }

Result<HttpStream> Open(HttpRequest&& request) {
  auto transfer = HB_TRY(Transfer::Start(std::move(request)));
  HttpStream stream;
  static_cast<HttpHead&>(stream) = HB_TRY(transfer->AwaitHead());
  stream.Body = std::move(transfer);
  return stream;
}

Result<HttpResponse> Send(const HttpRequest& request) {
  HttpStream stream = HB_TRY(Open(request));
  HttpResponse response;
  response.Body = HB_TRY(ReadAll(*stream.Body));
  static_cast<HttpHead&>(response) = std::move(stream);
  return response;
}

}  // namespace platform
