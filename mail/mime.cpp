/*
 * Converts text to and from the forms that mail headers and bodies can carry. Body text runs byte
 * by byte through a writer that keeps the line length, while header text is encoded one character
 * at a time into words of limited length. Decoding splits a word at its question marks, undoes Q
 * or Base64 and then brings the bytes from their charset to UTF-8. No state outlives a call.
 */
#include "mail/mime.hpp"

#include <fmt/format.h>

#include "platform/ascii.hpp"
#include "platform/base64.hpp"
#include "platform/quote.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace mail {

using platform::AppendRune;
using platform::DecodeBase64;
using platform::DecodeRune;
using platform::EqualFoldASCII;
using platform::fail;
using platform::HexValue;
using platform::IsAlnum;
using platform::Quote;
using platform::Result;
using platform::Rune;
using platform::ToValidUTF8;

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Takes an unsigned byte so that both halves index kHex within 0 to 15: 0xC3 gives 12 and 3,
// written "=C3".
void AppendHex(std::string& out, unsigned char b) {
  out += '=';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// Quoted-printable lines hold at most 75 characters before a soft break "=".
constexpr size_t kQPLine = 75;

// Collects the open line in line_ and moves it to out_ once its end is known. line_ never grows
// beyond kQPLine, which leaves room for the "=" of a soft break.
class QPWriter {
 public:
  // Adds no line end of its own. The result is moved out, so the writer is finished after this
  // call.
  std::string Finish() {
    EncodeTrailingBlank();
    out_ += line_;
    return std::move(out_);
  }

  void Break() {
    EncodeTrailingBlank();
    out_ += line_;
    out_ += "\r\n";
    line_.clear();
  }

  // Breaks only when a further character arrives, so a line of exactly 75 stays whole.
  void Literal(char c) {
    if (line_.size() == kQPLine) SoftBreak();
    line_ += c;
  }

  // The three characters of "=XX" must stay on one line: after 73 characters the break comes
  // first.
  void Encoded(unsigned char b) {
    if (line_.size() + 3 > kQPLine) SoftBreak();
    AppendHex(line_, b);
  }

 private:
  // A blank may stay last here, since the "=" follows it on the line.
  void SoftBreak() {
    out_ += line_;
    out_ += "=\r\n";
    line_.clear();
  }

  // A blank at the end of a line would be lost in transport.
  void EncodeTrailingBlank() {
    // Only the last blank needs encoding, as it then shields those before it: "a" and two blanks
    // become "a =20". On a full line the longer form can move to a new line.
    if (line_.empty() || (line_.back() != ' ' && line_.back() != '\t')) return;
    const auto blank = static_cast<unsigned char>(line_.back());
    line_.pop_back();
    Encoded(blank);
  }

  std::string out_;
  std::string line_;
};

bool QPLiteral(unsigned char b) {
  return (b >= '!' && b <= '~' && b != '=') || b == ' ' || b == '\t';
}

// A blank is refused in both contexts, because EncodeWord writes it as "_" beforehand. That is why
// a real "_" has to be encoded.
bool QLiteral(unsigned char b, WordContext where) {
  if (where == WordContext::Text) return b >= '!' && b <= '~' && b != '=' && b != '?' && b != '_';
  return IsAlnum(static_cast<char>(b)) || b == '!' || b == '*' || b == '+' || b == '-' || b == '/';
}

constexpr std::string_view kWordStart = "=?UTF-8?q?";
constexpr std::string_view kWordEnd = "?=";
constexpr size_t kWordMax = 75;

std::optional<std::string> DecodeQ(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=') {
      // Both digits must be present: "a=C" is rejected as a whole.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Latin1ToUTF8(std::string_view text) {
  std::string out;
  // In ISO-8859-1 a byte's value is its code point. The cast keeps 0xE9 at 233 where char is
  // signed.
  for (const char c : text) AppendRune(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace

bool PrintableASCII(std::string_view text) {
  for (const char c : text) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7e where it is
    // not.
    if ((c < 0x20 || c > 0x7e) && c != '\t') return false;
  }
  return true;
}

std::string QuotedString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string EncodeQuotedPrintable(std::string_view text) {
  QPWriter w;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r' || b == '\n') {
      // Skips the LF of a pair, which would otherwise count as a second break.
      if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      w.Break();
    } else if (QPLiteral(b)) {
      w.Literal(static_cast<char>(b));
    } else {
      w.Encoded(b);
    }
  }
  return w.Finish();
}

std::string EncodeWord(std::string_view text, WordContext where) {
  constexpr size_t room = kWordMax - kWordStart.size() - kWordEnd.size();
  std::string out(kWordStart);
  size_t used = 0;
  for (size_t i = 0; i < text.size();) {
    const Rune r = DecodeRune(text.substr(i));
    const size_t size = r.size == 0 ? 1 : r.size;  // an invalid byte goes alone
    std::string piece;
    for (const char c : text.substr(i, size)) {
      const auto b = static_cast<unsigned char>(c);
      if (b == ' ') {
        piece += '_';
      } else if (QLiteral(b, where)) {
        piece += c;
      } else {
        AppendHex(piece, b);
      }
    }
    // The frame takes 12 of 75 characters and leaves 63. Ten "ä" of 6 characters each use 60, so
    // the eleventh opens a new word.
    if (used > 0 && used + piece.size() > room) {
      out += kWordEnd;
      out += ' ';
      out += kWordStart;
      used = 0;
    }
    out += piece;
    used += piece.size();
    i += size;
  }
  out += kWordEnd;
  return out;
}

Result<std::optional<std::string>> DecodeWord(std::string_view word) {
  const std::optional<std::string> none;
  if (word.size() < 8 || !word.starts_with("=?") || !word.ends_with("?=")) return none;
  const std::string_view inner = word.substr(2, word.size() - 4);
  const size_t q1 = inner.find('?');
  if (q1 == std::string_view::npos) return none;
  const size_t q2 = inner.find('?', q1 + 1);
  // Exactly one letter may stand between the marks; a missing second mark fails here too.
  if (q2 != q1 + 2) return none;
  std::string_view charset = inner.substr(0, q1);
  const char encoding = inner[q1 + 1];
  const std::string_view text = inner.substr(q2 + 1);
  if (text.find('?') != std::string_view::npos || charset.empty()) return none;
  // RFC 2231 lets a language follow the charset: "UTF-8*de".
  charset = charset.substr(0, charset.find('*'));

  std::optional<std::string> bytes;
  if (encoding == 'Q' || encoding == 'q') {
    bytes = DecodeQ(text);
  } else if (encoding == 'B' || encoding == 'b') {
    bytes = DecodeBase64(text);
  }
  // Covers an unknown encoding letter as well as broken content, so the charset error below is
  // reported just for words that decoded.
  if (!bytes) return none;
  // Bytes that are no character of the charset become U+FFFD.
  if (EqualFoldASCII(charset, "UTF-8") || EqualFoldASCII(charset, "US-ASCII")) {
    return ToValidUTF8(*bytes);
  }
  if (EqualFoldASCII(charset, "ISO-8859-1")) return Latin1ToUTF8(*bytes);
  return fail(
      fmt::format("unsupported charset {} in encoded word {}", Quote(charset), Quote(word)));
}

}  // namespace mail
