#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace mail {

// One mailbox: the display name (decoded to UTF-8, empty when there is none)
// and the bare address, local part and domain, as it goes into an envelope.
struct MailAddress {
  std::string Name;
  std::string Address;

  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

// Reads one RFC 5322 mailbox: a bare address, or a display name (atoms, quoted
// strings, RFC 2047 encoded words) followed by the address in angle brackets;
// comments are skipped. A quoted local part stays quoted only where it must.
platform::Result<MailAddress> ParseMailAddress(std::string_view text);

// The canonical form: "<address>" without a name, "\"Name\" <address>" for a
// name of printable ASCII, otherwise the name as encoded words.
std::string FormatMailAddress(const MailAddress& address);

}  // namespace mail
