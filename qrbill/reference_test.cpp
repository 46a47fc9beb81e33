#include "qrbill/reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qrbill {
namespace {

using namespace std::chrono;

// 2025-03-14 09:26:53.123456789 UTC.
const platform::Time kWorkedInstant{sys_days{2025y / March / 14} + 9h + 26min + 53s + 123456789ns,
                                    0s};

ReferenceSource FixedSource(platform::Time t, std::uint8_t high, std::uint8_t low) {
  return ReferenceSource{
      .clock = [t] { return t; },
      .random =
          [high, low] {
            return std::array<std::uint8_t, 2>{high, low};
          },
  };
}

std::string DigitsOf(std::string_view reference) {
  std::string digits(reference);
  std::erase(digits, ' ');
  return digits;
}

TEST(QRReference, WorkedExample) {
  EXPECT_EQ(generateReference(ReferenceKind::QR, FixedSource(kWorkedInstant, 0x12, 0x34)),
            "20 25031 40926 53123 45678 96601");
}

TEST(QRReference, EdgeCases) {
  struct Case {
    std::string name;
    platform::Time instant;
    std::uint8_t high, low;
    std::string digits26;  // the 26 digits before the check digit
  };
  const Case cases[] = {
      // 00:30 local in a zone one hour ahead of UTC is 23:30 of the day before.
      {"local time is read in UTC",
       {sys_days{2025y / March / 1} - 30min, hours{1}},
       0,
       0,
       "20250228233000000000000000"},
      {"whole second", {sys_days{2025y / March / 14} + 5s, 0s}, 0, 7, "20250314000005000000000007"},
      {"bytes are unsigned", kWorkedInstant, 0xFF, 0xFF, "20250314092653123456789535"},
      {"1000 wraps to 000", kWorkedInstant, 0x03, 0xE8, "20250314092653123456789000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ref =
        generateReference(ReferenceKind::QR, FixedSource(c.instant, c.high, c.low));
    ASSERT_EQ(ref.size(), 32u);
    for (size_t blank : {2, 8, 14, 20, 26}) EXPECT_EQ(ref[blank], ' ') << ref;
    const std::string digits = DigitsOf(ref);
    ASSERT_EQ(digits.size(), 27u);
    EXPECT_EQ(digits.substr(0, 26), c.digits26);
    EXPECT_EQ(digits[26] - '0', mod10RecursiveChecksum(c.digits26));
  }
}

TEST(QRReference, CheckDigit) {
  struct Case {
    std::string digits;
    int check;
  };
  const Case cases[] = {
      {"", 0},                            // carry 0 gives 0, not 10
      {"0", 0},                           // the same after a digit
      {"1", 1},                           // carry 9
      {"21000000000313947143000901", 7},  // a sample reference of the payment standards
      {"20250314092653123456789660", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(mod10RecursiveChecksum(c.digits), c.check) << c.digits;
}

// Reads a creditor reference as ISO 7064 mod 97 does: the first four
// characters moved to the end, letters as 10 to 35.
int Mod97(std::string_view reference) {
  const std::string text = std::string(reference.substr(4)) + std::string(reference.substr(0, 4));
  int rest = 0;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      rest = (rest * 100 + (c - 'A' + 10)) % 97;
    } else {
      rest = (rest * 10 + (c - '0')) % 97;
    }
  }
  return rest;
}

TEST(CreditorReference, BodyCheckDigitsAndDisplayForm) {
  const std::string ref =
      generateReference(ReferenceKind::Creditor, FixedSource(kWorkedInstant, 0x12, 0x34));
  // Two-digit year to second, microseconds, random digits.
  const std::string compact = DigitsOf(ref);
  ASSERT_EQ(compact.size(), 25u);
  EXPECT_EQ(compact.substr(0, 2), "RF");
  EXPECT_EQ(compact.substr(4), "250314092653123456660");
  EXPECT_EQ(Mod97("RF18539007547034"), 1);  // the reading itself, on the standard's example
  EXPECT_EQ(Mod97(compact), 1);
  std::string display;  // groups of four from the left
  for (size_t at = 0; at < compact.size(); at += 4) {
    if (at != 0) display += ' ';
    display.append(compact, at, 4);
  }
  EXPECT_EQ(ref, display);
  // The check digits are two digits, also when they are below 10.
  for (std::uint8_t low = 0; low < 100; ++low) {
    const std::string other =
        DigitsOf(generateReference(ReferenceKind::Creditor, FixedSource(kWorkedInstant, 0, low)));
    ASSERT_EQ(other.size(), 25u);
    EXPECT_EQ(Mod97(other), 1) << other;
  }
}

}  // namespace
}  // namespace qrbill
