/*
 * Checks the slip's text layout with tables of inputs and expected results, one test per function.
 * The widths of single texts are fixed first, because the tests of shortening and wrapping measure
 * their results with TextWidth again. Those two also show that a result is as full as it can be:
 * one more character or word has to exceed the column. Column widths are in millimetres and text
 * widths in points, so these comparisons convert through kPointsPerMillimetre.
 */
#include "qrbill/slip.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qrbill/typeface.hpp"

namespace qrbill {
namespace {

// An inch is 72 points or 25.4 mm, so a millimetre is about 2.835 pt: the receipt's 52 mm hold
// 147.4 pt, the information column's 87 mm hold 246.6 pt.
constexpr double kPointsPerMillimetre = 72 / 25.4;

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Serves the failure message only. The separator is left out while out is still empty, so it never
// stands in front of the first text.
std::string Joined(const std::vector<std::string>& lines, std::string_view between) {
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : std::string(between)) + line;
  return out;
}

// Liberation Sans advances in units of 2048 per em: the layout test checks
// them against Chromium's print.
TEST(TextWidth, AdvancesOfTheFont) {
  const struct {
    std::string text;
    double size, points;
  } cases[] = {
      {"", 10, 0},
      {"W", 10, 1933.0 / 2048 * 10},
      {"Zürich 8001", 8, (1251 + 1139 + 682 + 455 + 1024 + 1139 + 569 + 4 * 1139) / 2048.0 * 8},
      {"€", 10, 1139.0 / 2048 * 10},
      {"…", 8, 8},
      // outside the character set, and a byte that begins no character: as
      // wide as the widest ("@")
      {"😀", 10, 2079.0 / 2048 * 10},
      {"\xff", 10, 2079.0 / 2048 * 10},
  };
  // The "ü" takes two bytes but counts once: the units of "Zürich 8001" add up to 10815, which is
  // about 42.25 pt at 8 pt. The tolerance covers rounding in the division.
  for (const auto& c : cases) EXPECT_NEAR(TextWidth(c.text, c.size), c.points, 1e-9) << c.text;
}

TEST(Shorten, CutsWithAnEllipsisToTheWidth) {
  const struct {
    std::string text;
    std::string shortened;
  } cases[] = {
      {"Beispiel AG", "Beispiel AG"},
      {"Genossenschaft Wohnen und Arbeiten im Seefeld", "Genossenschaft Wohnen und Arbeiten…"},
      // no blank before the ellipsis
      {"Genossenschaft Wohnen und Arbeiten imSeefeld", "Genossenschaft Wohnen und Arbeiten…"},
      {Repeat("Ä", 70), Repeat("Ä", 26) + "…"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string out = Shorten(c.text, kReceiptValueSize, kReceiptColumnWidth);
    EXPECT_EQ(out, c.shortened) << c.text;
    EXPECT_LE(TextWidth(out, kReceiptValueSize), kReceiptColumnWidth * kPointsPerMillimetre);
    if (out != c.text) {
      // The longest start that fits: one more character would not.
      const std::string start = out.substr(0, out.size() - std::string_view("…").size());
      // Blanks before the ellipsis were dropped from start, so the search skips them in the
      // original: after "Arbeiten" comes the "i" of "im", and "Arbeiten i…" has to be too wide.
      const size_t next = c.text.find_first_not_of(' ', start.size());
      // A byte with its two top bits set begins a multi-byte character. The only one met here is
      // "Ä" with two bytes; taking one byte would measure half a character.
      const size_t size = (static_cast<unsigned char>(c.text[next]) & 0xC0) == 0xC0 ? 2 : 1;
      EXPECT_GT(TextWidth(c.text.substr(0, next + size) + "…", kReceiptValueSize),
                kReceiptColumnWidth * kPointsPerMillimetre);
    }
  }
}

TEST(Wrap, BreaksAtBlanksAndWithinWordsTooLongForALine) {
  // About 568 pt at 8 pt without a blank to break at, so it needs three lines of 87 mm.
  const std::string widest = Repeat("@", 70);
  const std::string words =
      "Stiftung für Kunst, Kultur und Geschichte der Stadt und Region Zürichs";
  const struct {
    std::string text;
    double size, width;
    std::vector<std::string> lines;
  } cases[] = {
      {"Beispiel AG", 10, 87, {"Beispiel AG"}},
      {"  Beispiel   AG ", 10, 87, {"Beispiel AG"}},
      {"", 10, 87, {}},
      {words, 8, 87, {"Stiftung für Kunst, Kultur und Geschichte der Stadt und Region", "Zürichs"}},
      {words,
       8,
       20,
       {"Stiftung für", "Kunst, Kultur", "und Geschichte", "der Stadt und", "Region Zürichs"}},
      // 30 "@" of 8.12 pt fill a line of 87 mm.
      {widest, 8, 87, {Repeat("@", 30), Repeat("@", 30), Repeat("@", 10)}},
      {"ab " + widest, 8, 87, {"ab", Repeat("@", 30), Repeat("@", 30), Repeat("@", 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = Wrap(c.text, c.size, c.width);
    EXPECT_EQ(lines, c.lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(TextWidth(lines[i], c.size), c.width * kPointsPerMillimetre) << lines[i];
      // Each line as full as it can be: the next word would not fit beside it.
      if (i + 1 < lines.size() && lines[i + 1].size() < widest.size()) {
        // Where the following line has no blank, find returns npos and substr takes the line
        // whole; two full "@" lines thus give 61 characters, far too wide.
        const std::string next = lines[i] + " " + lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(TextWidth(next, c.size), c.width * kPointsPerMillimetre) << next;
      }
    }
  }
}

TEST(ValueSize, TheLargestHalfPointAtWhichEveryLineFits) {
  const struct {
    std::vector<std::string> lines;
    double size;
  } cases[] = {
      {{"Beispiel AG", "Seeweg 3a", "6003 Luzern"}, 10},
      {{}, 10},
      // 87 mm hold 246.6 pt: 26 "W" of 9.44 pt at 10 pt, 27 at 9.5 pt, 30 at 8.5 pt
      {{"Beispiel AG", Repeat("W", 26)}, 10},
      {{Repeat("W", 27), "Beispiel AG"}, 9.5},
      {{Repeat("W", 30)}, 8.5},
      {{Repeat("W", 31)}, 8},
      {{Repeat("W", 70)}, 8},
  };
  for (const auto& c : cases) {
    // Half points have exact binary values, so plain equality holds. 31 "W" would take 248.7 pt at
    // 8.5 and fall to 8; 70 do not fit at 8 either and still give 8, the lower bound.
    EXPECT_EQ(ValueSize(c.lines, kInformationColumnWidth), c.size) << Joined(c.lines, " | ");
  }
}

TEST(AddressLines, NameStreetAndPlaceWithoutEmptyLines) {
  const struct {
    Party party;
    std::vector<std::string> lines;
  } cases[] = {
      {{.Name = "Beispiel AG",
        .Address = {"Seeweg", "3a", "6003", "Luzern", "CH"},
        .Contact = "",
        .IBAN = ""},
       {"Beispiel AG", "Seeweg 3a", "6003 Luzern"}},
      {{.Name = "Pia Rutschmann",
        .Address = {"", "", "9400", "Rorschach", "CH"},
        .Contact = "",
        .IBAN = ""},
       {"Pia Rutschmann", "9400 Rorschach"}},
      {{.Name = "Huber", .Address = {"", "7", "3000", "Bern", "CH"}, .Contact = "", .IBAN = ""},
       {"Huber", "7", "3000 Bern"}},
      {{}, {}},
  };
  // The country is given but not shown. A house number without a street stands alone with no blank
  // before it, and a default Party gives no lines.
  for (const auto& c : cases) EXPECT_EQ(AddressLines(c.party), c.lines) << c.party.Name;
}

TEST(GroupAmount, BlanksBetweenThousands) {
  const std::pair<std::string, std::string> cases[] = {
      {"0.00", "0.00"},
      {"5.05", "5.05"},
      {"999.99", "999.99"},
      {"1500.00", "1 500.00"},
      {"21200.00", "21 200.00"},
      {"123456.70", "123 456.70"},
      {"999999999.99", "999 999 999.99"},
  };
  // Digits are grouped from the decimal point leftwards: 999 gets no leading blank, 21200 splits
  // after its second digit, and the decimals stay as they are.
  for (const auto& [amount, grouped] : cases) EXPECT_EQ(GroupAmount(amount), grouped);
}

}  // namespace
}  // namespace qrbill
