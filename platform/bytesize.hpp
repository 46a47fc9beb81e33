#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// Reads a size such as "64MB", "512 KB", "1GiB" or "1048576": a whole number
// and an optional unit B, KB, MB, GB (or KiB, MiB, GiB, the same), counted in
// powers of 1024, in any letter case. Fails on anything else, zero and overflow.
Result<uint64_t> ParseSize(std::string_view text);

// The size as ParseSize reads it, in the largest unit that divides it: "64MB".
std::string FormatSize(uint64_t bytes);

}  // namespace platform
