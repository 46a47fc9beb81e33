#pragma once

#include <string>
#include <string_view>

namespace platform {

// Escapes a text for use as one path segment: everything but letters, digits
// and -_.~$&+,=:@ is percent-encoded, "/" included.
std::string PathEscape(std::string_view segment);

// Escapes a text for use as a query key or value: everything but letters,
// digits and -_.~ is percent-encoded, a blank becomes "+".
std::string QueryEscape(std::string_view value);

// The URL with the password of its user information replaced by "xxxxx"
// ("https://user:xxxxx@host/path"); other URLs come back unchanged.
std::string RedactURL(std::string_view url);

}  // namespace platform
