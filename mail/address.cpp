/*
 * Reads one mailbox text into a display name and an address, and writes such a pair back in
 * canonical form. ParseMailAddress checks the encoding and control characters of the whole text,
 * then hands it to a Parser that moves one position forward through it. The parser tries a bare
 * address first and, if that does not use up the text, starts again for a name with angle
 * brackets. Errors from inside the parser carry a bare reason, to which ParseMailAddress adds the
 * quoted input.
 */
#include "mail/address.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "mail/mime.hpp"
#include "platform/ascii.hpp"
#include "platform/quote.hpp"
#include "platform/utf8.hpp"

namespace mail {

using platform::DecodeRune;
using platform::Error;
using platform::fail;
using platform::IsAlnum;
using platform::Quote;
using platform::Result;
using platform::Rune;
using platform::ValidUTF8;

namespace {

// Whether c may stand in an atom. The dot is left out, so callers have to allow for it themselves.
bool IsAtext(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x80) return true;  // UTF-8 (RFC 6532); checked for validity up front
  if (IsAlnum(c)) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Atoms separated by single dots: "a.b" passes, while "a..b", ".a" and the empty string do not.
bool IsDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Reading s[i + 1] stays in range because the last character is known not to be a dot.
    if (s[i] == '.' ? s[i + 1] == '.' : !IsAtext(s[i])) return false;
  }
  return true;
}

// A recursive-descent reader over one address text; errors name the reason only.
class Parser {
 public:
  // Keeps a view of the text, which must outlive the parser.
  explicit Parser(std::string_view s) : s_(s) {}

  Result<MailAddress> Mailbox() {
    HB_TRY(SkipCFWS());
    if (AtEnd()) return fail("no address");
    const size_t start = pos_;
    auto bare = AddrSpec();
    if (bare && AtEnd()) return MailAddress{.Name = "", .Address = std::move(*bare)};
    // Not a bare address: a display name and the address in angle brackets.
    pos_ = start;
    auto named = NameAddr();
    // With no '<' in the text a bare address was surely meant, so the first attempt explains the
    // failure better: "anna" reports the missing @, not a missing bracket.
    if (!named && s_.find('<') == std::string_view::npos) {
      return std::unexpected(bare ? Error{"unexpected text after the address"} : bare.error());
    }
    return named;
  }

 private:
  bool AtEnd() const { return pos_ == s_.size(); }
  bool Peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  // Blanks and comments; reports whether there were any.
  Result<bool> SkipCFWS() {
    const size_t start = pos_;
    for (;;) {
      while (Peek(' ') || Peek('\t')) ++pos_;
      if (!Peek('(')) return pos_ != start;
      // Comments nest, so the depth decides where one ends: "(née (B))" goes 1, 2, 1, 0. The first
      // pass consumes the opening parenthesis, which is why the condition is tested at the end.
      int depth = 0;
      do {
        if (AtEnd()) return fail("unclosed comment");
        const char c = s_[pos_++];
        if (c == '\\') {
          if (AtEnd()) return fail("unclosed comment");
          // An escaped parenthesis must not change the depth.
          ++pos_;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')') {
          --depth;
        }
      } while (depth > 0);
    }
  }

  // The content of a quoted string, without its escapes.
  Result<std::string> QuotedContent() {
    ++pos_;  // the opening quote
    std::string out;
    for (;;) {
      if (AtEnd()) return fail("unclosed quoted string");
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (c == '\\') {
        if (AtEnd()) return fail("unclosed quoted string");
        // Takes the whole UTF-8 character after the backslash, not just its first byte.
        const Rune r = DecodeRune(s_.substr(pos_));
        out.append(s_.substr(pos_, r.size));
        pos_ += r.size;
        continue;
      }
      out += c;
    }
  }

  std::string_view Run(bool (*accept)(char)) {
    const size_t start = pos_;
    while (pos_ < s_.size() && accept(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // Atoms and dots, as in a dot-atom or an obsolete phrase.
  std::string_view Atoms() {
    return Run([](char c) { return IsAtext(c) || c == '.'; });
  }

  // The local part or the domain written as a dot-atom.
  Result<std::string> DotAtom(std::string_view what, std::string_view side) {
    const std::string_view atom = Atoms();
    if (atom.empty()) return fail(fmt::format("no {} {} the @", what, side));
    if (!IsDotAtom(atom)) return fail(fmt::format("invalid {} {}", what, Quote(atom)));
    return std::string(atom);
  }

  // Local part, @ and domain, with blanks and comments allowed between them and dropped from the
  // result.
  Result<std::string> AddrSpec() {
    HB_TRY(SkipCFWS());
    std::string local;
    if (Peek('"')) {
      const std::string content = HB_TRY(QuotedContent());
      // Quotes go where a dot-atom will do: "anna" in quotes becomes anna, but "anna maria" is
      // quoted and escaped again.
      local = IsDotAtom(content) ? content : QuotedString(content);
    } else {
      local = HB_TRY(DotAtom("local part", "before"));
    }
    HB_TRY(SkipCFWS());
    if (!Peek('@')) return fail("missing @ between local part and domain");
    ++pos_;
    HB_TRY(SkipCFWS());
    std::string domain;
    if (Peek('[')) {
      const size_t start = pos_++;
      Run([](char c) { return c != '[' && c != ']' && c != '\\'; });
      if (!Peek(']')) return fail("unclosed domain literal");
      ++pos_;
      domain = s_.substr(start, pos_ - start);
    } else {
      domain = HB_TRY(DotAtom("domain", "after"));
    }
    HB_TRY(SkipCFWS());
    return local + "@" + domain;
  }

  Result<MailAddress> NameAddr() {
    MailAddress out;
    out.Name = HB_TRY(Phrase());
    if (!Peek('<')) {
      return fail(out.Name.empty() ? "no address" : "missing < before the address");
    }
    ++pos_;
    out.Address = HB_TRY(AddrSpec());
    if (!Peek('>')) return fail("missing > after the address");
    ++pos_;
    HB_TRY(SkipCFWS());
    if (!AtEnd()) return fail("unexpected text after the address");
    return out;
  }

  // Words of the display name joined by one blank; adjacent encoded words join
  // without one (RFC 2047, section 6.2).
  Result<std::string> Phrase() {
    std::string name;
    bool previous_encoded = false;
    for (;;) {
      HB_TRY(SkipCFWS());
      if (Peek('"')) {
        const std::string word = HB_TRY(QuotedContent());
        if (!name.empty()) name += ' ';
        // Quoted text is not decoded, so a quoted "=?UTF-8?q?x?=" stays literally as the name.
        name += word;
        previous_encoded = false;
        continue;
      }
      const std::string_view atom = Atoms();
      if (atom.empty()) return name;
      const std::optional<std::string> decoded = HB_TRY(DecodeWord(atom));
      // In "=?ISO-8859-1?Q?Andr=E9?= =?ISO-8859-1?Q?_Meier?=" the blank of "André Meier" comes
      // from the underscore, not from the gap between the words.
      if (!name.empty() && !(decoded && previous_encoded)) name += ' ';
      name += decoded ? *decoded : std::string(atom);
      previous_encoded = decoded.has_value();
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

Result<MailAddress> ParseMailAddress(std::string_view text) {
  const auto bad = [&](std::string_view reason) {
    return fail(fmt::format("mail address {}: {}", Quote(text), reason));
  };
  // Has to precede parsing, since IsAtext accepts any byte from 0x80 up.
  if (!ValidUTF8(text)) return bad("not valid UTF-8");
  for (const char c : text) {
    // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
    // characters. Tab is let through because SkipCFWS treats it as a blank.
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
      return bad("holds a control character");
    }
  }
  auto parsed = Parser(text).Mailbox();
  if (!parsed) return bad(parsed.error().message);
  return parsed;
}

std::string FormatMailAddress(const MailAddress& address) {
  std::string angle = "<" + address.Address + ">";
  if (address.Name.empty()) return angle;
  if (PrintableASCII(address.Name)) return QuotedString(address.Name) + " " + angle;
  return EncodeWord(address.Name, WordContext::Phrase) + " " + angle;
}

}  // namespace mail
