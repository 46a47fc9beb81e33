#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/timepoint.hpp"

namespace qrbill {

// Where a reference's instant and random bytes come from; tests inject fixed ones.
struct ReferenceSource {
  platform::Clock clock = platform::Now;
  // Two bytes from the operating system's cryptographically secure source.
  std::function<std::array<std::uint8_t, 2>()> random;  // empty: the system source
};

// The kind of payment reference: the 27-digit QR reference (with a QR-IBAN)
// or the ISO 11649 creditor reference "RF..." (with any other IBAN).
enum class ReferenceKind { QR, Creditor };

// A fresh reference in display form, made from the source's instant in UTC and
// three random digits. QR: 27 digits grouped 2 + 5x5; creditor: groups of four.
std::string generateReference(ReferenceKind kind, const ReferenceSource& source = {});

// The check digit of the modulo-10 recursive method over decimal digits.
int mod10RecursiveChecksum(std::string_view digits);

}  // namespace qrbill
