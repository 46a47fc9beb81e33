#include "platform/http.hpp"

#include <fmt/format.h>

#include <memory>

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
      {422, "Unprocessable Entity"},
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

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpResponse*>(user)->Body.append(data, size * count);
  return size * count;
}

// Called once per header line; a status line starts a new answer, so that only
// the last answer of a redirect chain is kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& response = *static_cast<HttpResponse*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    response.Headers.clear();
    const size_t blank = line.find(' ');
    response.StatusLine = blank == line.npos ? "" : TrimSpace(line.substr(blank + 1));
  } else if (const size_t colon = line.find(':'); colon != line.npos) {
    response.Headers.emplace_back(TrimSpace(line.substr(0, colon)),
                                  TrimSpace(line.substr(colon + 1)));
  }
  return size * count;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (EqualFoldASCII(key, name)) return value;
  }
  return std::nullopt;
}

Result<HttpHandle> HttpHandle::New() {
  static const CurlGlobal global;
  if (global.code != CURLE_OK) {
    return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(global.code)));
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return fail("HTTP set-up: cannot create a transfer handle");
  HttpHandle handle(curl);
  const auto set = [&](CURLcode code) -> Result<void> {
    if (code != CURLE_OK) return fail(fmt::format("HTTP set-up: {}", curl_easy_strerror(code)));
    return {};
  };
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https")));
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")));
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L)));
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L)));
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L)));
  HB_TRY(set(curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "")));
  HB_TRY(ConfigureTLS(curl));
  return handle;
}

HttpHandle& HttpHandle::operator=(HttpHandle&& other) noexcept {
  if (this != &other) {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
    curl_ = std::exchange(other.curl_, nullptr);
  }
  return *this;
}

HttpHandle::~HttpHandle() {
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

Result<HttpResponse> HttpHandle::Perform(const std::string& url,
                                         std::span<const std::string> headers) {
  std::unique_ptr<curl_slist, SlistFree> list;
  for (const std::string& header : headers) {
    curl_slist* grown = curl_slist_append(list.get(), header.c_str());
    if (grown == nullptr) return fail("HTTP set-up: out of memory for headers");
    if (!list) list.reset(grown);  // later appends keep the head
  }
  HttpResponse response;
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, detail);
  const CURLcode code = curl_easy_perform(curl_);
  // The handle outlives this call; nothing may point into this frame.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    const char* method = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_METHOD, &method);
    return fail(fmt::format("{} {}: {}", method != nullptr ? method : "request", RedactURL(url),
                            *detail != '\0' ? detail : curl_easy_strerror(code)));
  }
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &response.Status);
  if (std::string_view(response.StatusLine).find(' ') == std::string_view::npos) {
    response.StatusLine = fmt::format("{} {}", response.Status, Reason(response.Status));
    while (response.StatusLine.ends_with(' ')) response.StatusLine.pop_back();
  }
  return response;
}

Result<HttpResponse> HttpGet(const std::string& url, std::span<const std::string> headers) {
  auto handle = HB_TRY(HttpHandle::New());
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  return handle.Perform(url, headers);
}

}  // namespace platform
