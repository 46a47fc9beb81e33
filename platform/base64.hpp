#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Encodes bytes in standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string EncodeBase64(std::string_view bytes);

// The same, appended to out.
void AppendBase64(std::string& out, std::string_view bytes);

// Decodes standard Base64 with its "=" padding; nothing when the text is not that.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace platform
