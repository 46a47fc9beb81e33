/*
 * Checks the quoted-printable and encoded-word functions with tables of inputs and exact outputs,
 * most of them at the edges of the length limits. The encoding tests use inputs one step either
 * side of a break, and the decoding test separates its three outcomes: a decoded text, nothing,
 * and an error.
 */
#include "mail/mime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mail {
namespace {

std::string Repeat(std::string_view s, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += s;
  return out;
}

TEST(EncodeQuotedPrintable, Texts) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  // The limit is 75 characters plus the soft break's "=". After 73 characters "=C3" would reach
  // 76, so the break comes before it. The control-character input gives its length because its
  // zero byte would otherwise end the string.
  const Case cases[] = {
      {"empty", "", ""},
      {"plain ASCII stays", "Hello, world!", "Hello, world!"},
      {"equals sign and non-ASCII", "a=b Grüezi", "a=3Db Gr=C3=BCezi"},
      {"LF, CR LF and a lone CR become CR LF", "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"blanks before a line end and at the end", "a \nb\t", "a=20\r\nb=09"},
      {"76 characters fit with a soft break after 75", Repeat("x", 76), Repeat("x", 75) + "=\r\nx"},
      {"75 characters need no break", Repeat("x", 75), Repeat("x", 75)},
      {"an encoded byte never straddles a soft break", Repeat("x", 73) + "\xC3\xBC",
       Repeat("x", 73) + "=\r\n=C3=BC"},
      {"control characters", std::string("a\0b\x7f", 4), "a=00b=7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuotedPrintable(c.in), c.out) << c.name;
}

TEST(EncodeWord, TextAndPhrase) {
  struct Case {
    const char* name;
    std::string in;
    WordContext where;
    std::string out;
  };
  const Case cases[] = {
      {"subject", "Rechnung für März", WordContext::Text,
       "=?UTF-8?q?Rechnung_f=C3=BCr_M=C3=A4rz?="},
      {"text keeps punctuation but not ?, = and _", "a,b<c>?=_", WordContext::Text,
       "=?UTF-8?q?a,b<c>=3F=3D=5F?="},
      {"phrase encodes what would end a word", "Müller, Hans <x>", WordContext::Phrase,
       "=?UTF-8?q?M=C3=BCller=2C_Hans_=3Cx=3E?="},
      {"long text: words of at most 75, no character split", Repeat("ä", 12), WordContext::Text,
       "=?UTF-8?q?" + Repeat("=C3=A4", 10) + "?= =?UTF-8?q?" + Repeat("=C3=A4", 2) + "?="},
  };
  for (const auto& c : cases) {
    const std::string got = EncodeWord(c.in, c.where);
    EXPECT_EQ(got, c.out) << c.name;
    // Checks the limit for each word separately, since the blanks divide the words and a blank
    // inside the text is written as "_". Without a further blank, find returns npos and min takes
    // the end of the string.
    for (size_t start = 0; start < got.size();) {
      const size_t end = std::min(got.find(' ', start), got.size());
      EXPECT_LE(end - start, 75u) << c.name;
      start = end + 1;
    }
  }
}

TEST(DecodeWord, CharsetsAndEncodings) {
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  };
  // "Wm/Dyw==" holds the bytes 5A 6F C3 CB. C3 opens a two-byte sequence that CB cannot continue,
  // so each of the two becomes one U+FFFD.
  const Case cases[] = {
      {"Q in UTF-8", "=?UTF-8?q?Zo=C3=AB_M?=", "Zoë M"},
      {"B in UTF-8", "=?utf-8?B?Wm/Dqw==?=", "Zoë"},
      {"Q in ISO-8859-1", "=?ISO-8859-1?Q?Andr=E9?=", "André"},
      {"a language after the charset", "=?US-ASCII*en?Q?Keith?=", "Keith"},
      {"not an encoded word", "Anna", std::nullopt},
      {"unknown encoding", "=?UTF-8?X?abc?=", std::nullopt},
      {"broken Q", "=?UTF-8?Q?a=C?=", std::nullopt},
      {"broken B", "=?UTF-8?B?Wm/Dq?=", std::nullopt},
      {"no UTF-8 in UTF-8", "=?utf-8?B?Wm/Dyw==?=", "Zo\uFFFD\uFFFD"},
      {"no ASCII in US-ASCII", "=?US-ASCII?Q?a=E9?=", "a\uFFFD"},
  };
  for (const auto& c : cases) {
    const auto got = DecodeWord(c.in);
    // A word that is malformed still counts as success here, with an empty optional inside the
    // result.
    ASSERT_TRUE(got) << c.name << ": " << got.error().message;
    EXPECT_EQ(*got, c.out) << c.name;
  }
  // The word is well formed and only its charset is unknown, which is an error and not "no encoded
  // word".
  const auto koi = DecodeWord("=?KOI8-R?Q?abc?=");
  ASSERT_FALSE(koi);
  EXPECT_EQ(koi.error().message,
            "unsupported charset \"KOI8-R\" in encoded word \"=?KOI8-R?Q?abc?=\"");
}

}  // namespace
}  // namespace mail
