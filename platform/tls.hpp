#pragma once

#include <curl/curl.h>

#include "platform/error.hpp"

namespace platform {

// Sets up certificate checking on a libcurl handle: the peer certificate and
// the host name are always verified; SSL_CERT_FILE and SSL_CERT_DIR, when set,
// name the trusted roots (Debian's libcurl does not read them itself).
Result<void> ConfigureTLS(CURL* handle);

}  // namespace platform
