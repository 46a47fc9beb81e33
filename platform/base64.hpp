#pragma once

#include <string>
#include <string_view>

namespace platform {

// Encodes bytes in standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string EncodeBase64(std::string_view bytes);

}  // namespace platform
