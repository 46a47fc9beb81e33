#include "platform/url.hpp"

#include <fmt/format.h>

namespace platform {

namespace {

bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

template <class Keep>
std::string Escape(std::string_view text, Keep keep, bool plus_for_blank) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (keep(c)) {
      out += c;
    } else if (c == ' ' && plus_for_blank) {
      out += '+';
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

}  // namespace

std::string PathEscape(std::string_view segment) {
  constexpr std::string_view kSubDelims = "$&+=:@";
  return Escape(
      segment, [&](char c) { return Unreserved(c) || kSubDelims.find(c) != kSubDelims.npos; },
      false);
}

std::string QueryEscape(std::string_view value) { return Escape(value, Unreserved, true); }

std::string RedactURL(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == url.npos) return std::string(url);
  const size_t start = scheme_end + 3;
  const size_t authority_end = url.find_first_of("/?#", start);
  const std::string_view authority = url.substr(start, authority_end - start);
  const size_t at = authority.rfind('@');
  if (at == authority.npos) return std::string(url);
  const size_t colon = authority.substr(0, at).find(':');
  if (colon == authority.npos) return std::string(url);
  std::string out(url.substr(0, start + colon + 1));
  out += "xxxxx";
  out += url.substr(start + at);
  return out;
}

}  // namespace platform
