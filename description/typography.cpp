#include "description/typography.hpp"

#include <fmt/format.h>

#include <array>

#include "description/chars.hpp"
#include "platform/ascii.hpp"
#include "platform/fatal.hpp"
#include "platform/htmlescape.hpp"

namespace description {

namespace {

// The length of "(c)", "(r)" or "(tm)" in any case at the start of s, else 0,
// with the reference for it.
size_t Sign(std::string_view s, std::string_view& reference) {
  if (s.size() >= 3 && s[2] == ')') {
    if (platform::ToLower(s[1]) == 'c') {
      reference = "&copy;";
      return 3;
    }
    if (platform::ToLower(s[1]) == 'r') {
      reference = "&reg;";
      return 3;
    }
  }
  if (s.size() >= 4 && platform::ToLower(s[1]) == 't' && platform::ToLower(s[2]) == 'm' &&
      s[3] == ')') {
    reference = "&trade;";
    return 4;
  }
  return 0;
}

bool IsFractionBoundary(char c) {
  return c == '\0' || platform::IsASCIISpace(c) || (platform::IsPunct(c) && c != '/');
}

// What a byte of running text is to the one pass over it.
enum class Class : unsigned char {
  plain,    // written as it is
  escaped,  // written as platform::AppendEscapedHTML writes it
  start,    // may begin a quote, sign, ellipsis or dash
  digit,    // may begin a fraction after a boundary
};

// Bytes that may be other than plain: all below '@' but the blank and the
// comma, which are plain and common.
bool MaybeNotPlain(unsigned char c) { return c < 0x40 && c != ' ' && c != ','; }

// Whether any of the sixteen bytes at p may be other than plain.
bool AnyMaybeNotPlain16(const char* p) {
  const Bytes16 v = load16(p);
  return any16(Bytes16((v < 0x40) & (v != ' ') & (v != ',')));
}

// Derived from the escaping itself, so that the pass escapes what it does.
const std::array<Class, 256> kClasses = [] {
  std::array<Class, 256> table{};
  for (size_t c = 0; c < table.size(); ++c) {
    const char byte = static_cast<char>(c);
    if (platform::EscapeHTML(std::string_view(&byte, 1)) != std::string_view(&byte, 1)) {
      table[c] = Class::escaped;
    }
  }
  for (unsigned char c : std::string_view("\"'(.-")) table[c] = Class::start;
  for (unsigned char c = '0'; c <= '9'; ++c) table[c] = Class::digit;
  for (size_t c = 0; c < table.size(); ++c) {
    if (table[c] != Class::plain && !MaybeNotPlain(static_cast<unsigned char>(c))) {
      platform::Abort(fmt::format("typography: byte {:#04x} passes for plain", c));
    }
  }
  return table;
}();

}  // namespace

void Typography::append(std::string& out, std::string_view text) {
  // One pass: runs of plain bytes go out whole, every other byte is
  // escaped or begins a replacement, or goes with the next run.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* plain = begin;  // not written yet from here
  const char* p = begin;
  auto before = [&](const char* at) { return at > begin ? at[-1] : prev_; };
  auto flush = [&](const char* to) { out.append(plain, static_cast<size_t>(to - plain)); };
  const char* opened = prevOpened_ ? begin : nullptr;  // just after an opening quote
  auto replace = [&](size_t length, std::string_view with) {
    flush(p);
    out.append(with);
    p += length;
    plain = p;
  };
  while (p != end) {
    // Sixteen bytes at once while none of them may need a look.
    while (end - p >= 16 && !AnyMaybeNotPlain16(p)) p += 16;
    if (p == end) break;
    const char c = *p;
    switch (kClasses[static_cast<unsigned char>(c)]) {
      case Class::plain:
        ++p;
        continue;
      case Class::escaped:
        flush(p);
        platform::AppendEscapedHTML(out, std::string_view(p, 1));
        plain = ++p;
        continue;
      case Class::digit:
        if (IsFractionBoundary(before(p))) {
          const char* slash = p;
          while (slash != end && platform::IsDigit(*slash)) ++slash;
          const char* last = slash;
          if (slash != end && *slash == '/') {
            ++last;
            while (last != end && platform::IsDigit(*last)) ++last;
          }
          bool fraction = last > slash + 1 && (last == end || platform::IsASCIISpace(*last) ||
                                               (platform::IsPunct(*last) && *last != '/'));
          if (fraction) {
            flush(p);
            out.append("<sup>");
            out.append(p, static_cast<size_t>(slash - p));
            out.append("</sup>&frasl;<sub>");
            out.append(slash + 1, static_cast<size_t>(last - slash - 1));
            out.append("</sub>");
            p = plain = last;
            continue;
          }
        }
        ++p;
        continue;
      default:
        break;
    }
    const size_t left = static_cast<size_t>(end - p);
    const std::string_view rest(p, left);
    switch (c) {
      case '"':
      case '\'': {
        const char prev = before(p);
        const char next = left > 1 ? p[1] : '\0';
        const bool afterOpening = prev == '\0' || platform::IsASCIISpace(prev) || prev == '(' ||
                                  prev == '[' || prev == '{' || prev == '-' || opened == p;
        const bool open = afterOpening && !platform::IsASCIISpace(next);
        replace(1, c == '"' ? (open ? "&ldquo;" : "&rdquo;") : (open ? "&lsquo;" : "&rsquo;"));
        if (open) opened = p;
        continue;
      }
      case '(': {
        std::string_view reference;
        if (size_t n = Sign(rest, reference)) {
          replace(n, reference);
          continue;
        }
        break;
      }
      case '.':
        if (rest.starts_with("...")) {
          replace(3, "&hellip;");
          continue;
        }
        if (rest.starts_with(". . .")) {
          replace(5, "&hellip;");
          continue;
        }
        break;
      default:  // '-'
        if (rest.starts_with("---")) {
          replace(3, "&mdash;");
          continue;
        }
        if (rest.starts_with("--")) {
          replace(2, "&ndash;");
          continue;
        }
        break;
    }
    ++p;
  }
  flush(end);
  if (!text.empty()) {
    prev_ = text.back();
    prevOpened_ = opened == end;
  }
}

void Typography::skipped(std::string_view text) {
  if (!text.empty()) {
    prev_ = text.back();
    prevOpened_ = false;
  }
}

}  // namespace description
