#pragma once

#include "platform/error.hpp"

namespace platform {

// Sets up certificate checking on a libcurl handle: the peer certificate and
// the host name are always verified; SSL_CERT_FILE and SSL_CERT_DIR, when set,
// name the trusted roots (Debian's libcurl does not read them itself). Without
// SSL_CERT_DIR the roots are those of the bundle file alone (SSL_CERT_FILE or
// the system's), not also of the system's folder.
// handle is a libcurl easy handle (a CURL*, which libcurl declares as void),
// so that no header outside the .cpp files needs libcurl.
Result<void> ConfigureTLS(void* handle);

}  // namespace platform
