#include "platform/tls.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstdlib>

namespace platform {

namespace {

Result<void> Check(CURLcode code, const char* what) {
  if (code != CURLE_OK)
    return fail(fmt::format("TLS set-up: {}: {}", what, curl_easy_strerror(code)));
  return {};
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

Result<void> ConfigureTLS(void* handle) {
  HB_TRY(Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L), "peer verification"));
  HB_TRY(Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L), "host verification"));
  if (const char* file = NonEmptyEnv("SSL_CERT_FILE")) {
    HB_TRY(Check(curl_easy_setopt(handle, CURLOPT_CAINFO, file), "SSL_CERT_FILE"));
  }
  if (const char* dir = NonEmptyEnv("SSL_CERT_DIR")) {
    HB_TRY(Check(curl_easy_setopt(handle, CURLOPT_CAPATH, dir), "SSL_CERT_DIR"));
  } else {
    // The bundle alone, which holds every root of the system's folder: libcurl
    // keeps a bundle it read for the later connections of its multi handle
    // only when no folder is set, and reads it again for each connection else.
    HB_TRY(Check(curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr), "the CA folder"));
  }
  return {};
}

}  // namespace platform
