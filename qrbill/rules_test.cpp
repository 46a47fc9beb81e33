/*
 * Pins down the rules by their exact error texts, at and just past each limit. The first test
 * sends whole records through New and, for accepted ones, on to the finished payload; the others
 * call the field checks, the QR-IBAN test and the payload limit directly. Rows start from two
 * valid parties and change what the row is about, so an error can be traced to that change.
 */
#include "qrbill/rules.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "qrbill/bill.hpp"
#include "tests/support/payload.hpp"

namespace qrbill {
namespace {

// Valid in every checked field. Its institution id is 00762, outside 30000 to 31999, so this is an
// ordinary account and not a QR-IBAN.
const qrbill::Party kCreditor{
    .Name = "Muster Software GmbH",
    .Address = {.Street = "Bahnhofstrasse",
                .Number = "12",
                .ZIPCode = "8001",
                .Place = "Zürich",
                .Country = "CH"},
    .Contact = "rechnung@muster-software.ch",
    .IBAN = "CH93 0076 2011 6238 5295 7",
};

// The empty IBAN is no fault, since only a creditor's account is checked.
const qrbill::Party kDebtor{
    .Name = "Beispiel AG",
    .Address =
        {.Street = "Seeweg", .Number = "3a", .ZIPCode = "6003", .Place = "Luzern", .Country = "CH"},
    .Contact = "buchhaltung@beispiel.ch",
    .IBAN = "",
};

// Takes the party by value, so the change touches a copy and the shared constants stay valid for
// the other rows.
qrbill::Party With(qrbill::Party e, const std::function<void(qrbill::Party&)>& change) {
  change(e);
  return e;
}

// Here n counts repetitions of s, not bytes: a letter of two bytes repeated 70 times is 140 bytes
// but 70 characters.
std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  std::string name;
  qrbill::Party creditor;
  // nullopt means that no debtor is passed at all, which differs from a debtor whose fields are
  // all empty; both have to be accepted.
  std::optional<qrbill::Party> debtor;
  std::string amount;
  std::string error;  // empty: accepted
};

TEST(Rules, PartiesAndAmounts) {
  // The start for debtors with few or no fields. With only a contact added it still counts as
  // absent, because the contact is not among the fields that CheckParty looks at.
  const qrbill::Party noAddress{};
  // The fixed beginnings of the messages are kept apart so that a row shows only the party, the
  // field and the reason.
  const std::string prefix = "invalid payment data: ";
  const std::string chars = "this character cannot be printed on a QR bill: ";
  // Accepted records come first, then lengths, missing fields, countries, characters, accounts and
  // amounts. In the row with NUL, the escape \000 ends after three octal digits, so the 3 that
  // follows is text and the explicit length of 4 keeps the NUL inside the string.
  const Case cases[] = {
      {"creditor and debtor", kCreditor, kDebtor, "1127.50", ""},
      {"no debtor", kCreditor, std::nullopt, "1127.50", ""},
      {"a debtor with every field empty is no debtor", kCreditor,
       With(noAddress, [](auto& e) { e.Contact = "pia@example.org"; }), "10.00", ""},
      {"street and number are optional",
       With(kCreditor, [](auto& e) { e.Address.Street = e.Address.Number = ""; }),
       With(kDebtor, [](auto& e) { e.Address.Street = e.Address.Number = ""; }), "10.00", ""},
      {"fields at their longest, counted in characters",
       With(
           kCreditor,
           [](auto& e) {
             // "Ä" takes two bytes, so a limit applied to bytes would refuse this name at 140.
             e.Name = Repeat("Ä", 70);
             // The values go by position: street, number, postcode, town, country. They fill the
             // limits of 70, 16, 16 and 35 exactly.
             e.Address = {Repeat("ß", 70), Repeat("é", 16), Repeat("ü", 16), Repeat("ö", 35), "CH"};
           }),
       With(
           kDebtor,
           [](auto& e) {
             // The euro sign takes three bytes and is allowed on its own, outside the Latin
             // ranges.
             e.Name = Repeat("€", 70);
             // These letters sit at the edges of the allowed ranges: U+0218 and U+021B are the
             // ends of the small range, U+017F is the end of the large one. A later row takes
             // U+021C, one past the end, and expects a refusal.
             e.Address = {Repeat("Ș", 70), Repeat("ț", 16), Repeat("ÿ", 16), Repeat("ſ", 35), "LI"};
           }),
       "999999999.99", ""},
      {"IBAN in lower case with tab and no-break space",
       With(kCreditor, [](auto& e) { e.IBAN = "ch44\t3199 9123\u00a00008 8901 2"; }), kDebtor,
       "0.01", ""},
      {"an LI account", With(kCreditor, [](auto& e) { e.IBAN = "LI21 0881 0000 2324 013A A"; }),
       kDebtor, "10.00", ""},
      {"country in lower case with blanks",
       With(kCreditor, [](auto& e) { e.Address.Country = " ch "; }),
       With(kDebtor, [](auto& e) { e.Address.Country = "de"; }), "10.00", ""},
      {"0.00 is a notification", kCreditor, kDebtor, "0.00", ""},

      {"name of 71 characters", With(kCreditor, [](auto& e) { e.Name = Repeat("x", 71); }), kDebtor,
       "10.00", prefix + "creditor: name: longer than 70 characters (71)"},
      {"name of 71 Ä", kCreditor, With(kDebtor, [](auto& e) { e.Name = Repeat("Ä", 71); }), "10.00",
       prefix + "debtor: name: longer than 70 characters (71)"},
      {"street of 71", With(kCreditor, [](auto& e) { e.Address.Street = Repeat("s", 71); }),
       kDebtor, "10.00", prefix + "creditor: street: longer than 70 characters (71)"},
      {"house number of 17", With(kCreditor, [](auto& e) { e.Address.Number = Repeat("1", 17); }),
       kDebtor, "10.00", prefix + "creditor: number: longer than 16 characters (17)"},
      {"postcode of 17", kCreditor,
       With(kDebtor, [](auto& e) { e.Address.ZIPCode = Repeat("9", 17); }), "10.00",
       prefix + "debtor: zipCode: longer than 16 characters (17)"},
      {"town of 36", With(kCreditor, [](auto& e) { e.Address.Place = Repeat("ö", 36); }), kDebtor,
       "10.00", prefix + "creditor: place: longer than 35 characters (36)"},
      {"name and street of 600 Ä",
       With(kCreditor,
            [](auto& e) {
              // Both fields are too long, yet the error speaks of the name alone: the name comes
              // first in the table and the check stops at the first fault.
              e.Name = Repeat("Ä", 600);
              e.Address.Street = Repeat("Ä", 600);
            }),
       kDebtor, "10.00", prefix + "creditor: name: longer than 70 characters (600)"},

      {"creditor without name", With(kCreditor, [](auto& e) { e.Name = ""; }), kDebtor, "10.00",
       prefix + "creditor: name: missing"},
      {"creditor name of blanks", With(kCreditor, [](auto& e) { e.Name = "   "; }), kDebtor,
       "10.00", prefix + "creditor: name: missing"},
      {"creditor without postcode", With(kCreditor, [](auto& e) { e.Address.ZIPCode = ""; }),
       kDebtor, "10.00", prefix + "creditor: zipCode: missing"},
      {"creditor without town", With(kCreditor, [](auto& e) { e.Address.Place = ""; }), kDebtor,
       "10.00", prefix + "creditor: place: missing"},
      {"creditor without country", With(kCreditor, [](auto& e) { e.Address.Country = ""; }),
       kDebtor, "10.00", prefix + "creditor: country: missing"},
      {"creditor without IBAN", With(kCreditor, [](auto& e) { e.IBAN = ""; }), kDebtor, "10.00",
       prefix + "creditor: iban: missing"},
      {"debtor with house number and country only", kCreditor,
       With(noAddress,
            [](auto& e) {
              // A house number is optional, but its presence means that there is a debtor, who
              // then needs the rest. The country is given, so the message lists just name, zipCode
              // and place.
              e.Address.Number = "7";
              e.Address.Country = "DE";
            }),
       "10.00",
       prefix + "debtor: missing name, zipCode, place; a debtor needs name, zipCode, place and "
                "country, or no address at all"},
      {"debtor with a name only", kCreditor, With(noAddress, [](auto& e) { e.Name = "Pia"; }),
       "10.00",
       prefix + "debtor: missing zipCode, place, country; a debtor needs name, zipCode, place and "
                "country, or no address at all"},

      {"country Schweiz", With(kCreditor, [](auto& e) { e.Address.Country = "Schweiz"; }), kDebtor,
       "10.00",
       prefix + "creditor: country: not a two-letter ISO 3166-1 country code: \"Schweiz\""},
      {"country XK, not in the list", kCreditor,
       With(kDebtor, [](auto& e) { e.Address.Country = "XK"; }), "10.00",
       prefix + "debtor: country: not a two-letter ISO 3166-1 country code: \"XK\""},

      {"line break in the name", With(kCreditor, [](auto& e) { e.Name = "Evil\r\nCH00\nX"; }),
       kDebtor, "10.00", prefix + "creditor: name: " + chars + "U+000D"},
      {"emoji in the town", kCreditor, With(kDebtor, [](auto& e) { e.Address.Place = "Luzern 😀"; }),
       "10.00", prefix + "debtor: place: " + chars + "😀 (U+1F600)"},
      {"CJK in the street", With(kCreditor, [](auto& e) { e.Address.Street = "中路"; }), kDebtor,
       "10.00", prefix + "creditor: street: " + chars + "中 (U+4E2D)"},
      {"tab in the house number", With(kCreditor, [](auto& e) { e.Address.Number = "1\t2"; }),
       kDebtor, "10.00", prefix + "creditor: number: " + chars + "U+0009"},
      {"NUL in the postcode", kCreditor,
       With(kDebtor, [](auto& e) { e.Address.ZIPCode = std::string("60\0003", 4); }), "10.00",
       prefix + "debtor: zipCode: " + chars + "U+0000"},
      {"just past the Latin Extended-B letters allowed",
       With(kCreditor, [](auto& e) { e.Name = "Ȝ"; }), kDebtor, "10.00",
       prefix + "creditor: name: " + chars + "Ȝ (U+021C)"},
      {"a byte that is not UTF-8", With(kCreditor, [](auto& e) { e.Name = "M\xFCller"; }), kDebtor,
       "10.00", prefix + "creditor: name: not valid UTF-8 (byte 0xFC)"},

      {"wrong check digits",
       With(kCreditor, [](auto& e) { e.IBAN = "CH44 3199 9123 0008 8901 3"; }), kDebtor, "10.00",
       prefix + "creditor: iban: not a valid IBAN: the check digits do not match"},
      {"a German IBAN", With(kCreditor, [](auto& e) { e.IBAN = "DE89 3704 0044 0532 0130 00"; }),
       kDebtor, "10.00",
       prefix + "creditor: iban: not a valid IBAN: a QR bill needs an account in CH or LI, not DE"},
      {"nine characters", With(kCreditor, [](auto& e) { e.IBAN = "CH44 31999"; }), kDebtor, "10.00",
       prefix + "creditor: iban: not a valid IBAN: a CH IBAN has 21 characters, not 9"},
      {"a hyphen", With(kCreditor, [](auto& e) { e.IBAN = "CH44-3199-9123-0008-8901-2"; }), kDebtor,
       "10.00", prefix + "creditor: iban: not a valid IBAN: not a letter or digit: - (U+002D)"},
      {"letters where the bank number stands",
       With(kCreditor, [](auto& e) { e.IBAN = "CH44 3A99 9123 0008 8901 2"; }), kDebtor, "10.00",
       prefix + "creditor: iban: not a valid IBAN: characters 3 to 9 must be digits"},

      {"negative amount", kCreditor, kDebtor, "-100.00", prefix + "amount: negative (-100.00)"},
      {"negative zero", kCreditor, kDebtor, "-0.00", prefix + "amount: negative (-0.00)"},
      {"amount above the largest", kCreditor, kDebtor, "1000000000.00",
       prefix + "amount: more than 999999999.99 CHF (1000000000.00)"},
      {"infinite amount", kCreditor, kDebtor, "inf",
       prefix + "amount: not an amount with two decimals: \"inf\""},
      {"not a number", kCreditor, kDebtor, "nan",
       prefix + "amount: not an amount with two decimals: \"nan\""},
  };
  // All rows share one test body; the trace adds the row's name to a failure, which would
  // otherwise show only the line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New takes the debtor as a pointer, with null for none. The pointer refers into the table,
    // which outlives the call.
    const auto inv = New(c.amount, c.creditor, c.debtor ? &*c.debtor : nullptr);
    if (c.error.empty()) {
      // An assertion, not an expectation, because the next step dereferences the result. A failure
      // here ends the test and skips the remaining rows.
      ASSERT_TRUE(inv.has_value()) << inv.error().message;
      const auto payload = inv->qrContent();
      ASSERT_TRUE(payload.has_value()) << payload.error().message;
      // Passing the rules is not enough: the payload built from the record must be free of faults
      // as well. It is printed in full if it is not.
      EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
    } else {
      // Must hold before error() is read, which a successful result does not have.
      ASSERT_FALSE(inv.has_value());
      // The whole text is compared, so a change of wording, field order or numbers in a message
      // fails here.
      EXPECT_EQ(inv.error().message, c.error);
    }
  }
}

// Calls the checks without a record, so the messages come without "invalid payment data" and
// without a party or field name.
TEST(Rules, TheFieldChecksOfThePrompts) {
  struct FieldCase {
    std::string name;
    // Filled while the table is built: the checks have already run when the loop starts.
    platform::Result<void> verdict;
    std::string error;
  };
  // The length rows use the same limit of 6 on either side: "Zürich" has 6 characters in 7 bytes
  // and passes, "Zürichs" has 7 characters and fails.
  const FieldCase cases[] = {
      {"text at its limit", CheckText("Zürich", 6), ""},
      {"text one past", CheckText("Zürichs", 6), "longer than 6 characters (7)"},
      {"text with an emoji", CheckText("😀", 6),
       "this character cannot be printed on a QR bill: 😀 (U+1F600)"},
      {"IBAN grouped", CheckIBAN("CH93 0076 2011 6238 5295 7"), ""},
      {"IBAN with a wrong digit", CheckIBAN("CH93 0076 2011 6238 5295 8"),
       "not a valid IBAN: the check digits do not match"},
      {"IBAN empty", CheckIBAN(""), "not a valid IBAN: empty"},
      {"country in lower case", CheckCountry("li"), ""},
      {"country as a word", CheckCountry("Schweiz"),
       "not a two-letter ISO 3166-1 country code: \"Schweiz\""},
      {"country of three letters", CheckCountry("CHE"),
       "not a two-letter ISO 3166-1 country code: \"CHE\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A success is turned into an empty text, so one comparison covers accepted and refused rows.
    EXPECT_EQ(c.verdict.has_value() ? "" : c.verdict.error().message, c.error);
  }
  EXPECT_EQ(NormalizeIBAN("ch93\u00a00076 2011\t6238 5295 7\u2009"), "CH9300762011623852957");
  EXPECT_EQ(GroupIBAN("CH9300762011623852957"), "CH93 0076 2011 6238 5295 7");
  // White space at the ends goes too, including the line break.
  EXPECT_EQ(NormalizeCountry(" ch\n"), "CH");
  // Six letters, a blank, the emoji and the stray byte 0xFF make 9, although the text is 13 bytes
  // long.
  EXPECT_EQ(CharacterCount("Zürich 😀\xFF"), 9u);
}

TEST(Rules, QrIBANByInstitutionId) {
  struct IBANCase {
    // The loop normalises this first, as isQrIBAN expects the compact form.
    std::string iban;  // as entered
    bool qr;
  };
  // The ids 30000 and 31999 are the ends of the range, 29999 and 32000 their neighbours outside.
  // Both neighbours carry valid check digits, so it is the range that refuses them. The last four
  // rows fail as IBANs: a wrong check digit, a foreign country, a short account and an empty text.
  const IBANCase cases[] = {
      {"CH44 3199 9123 0008 8901 2", true},
      {"ch44 3199 9123 0008 8901 2", true},
      {"CH57 3000 0123 0008 8901 2", true},
      {"LI20 3100 0000 0000 0000 0", true},
      {"CH93 0076 2011 6238 5295 7", false},
      {"CH49 2999 9123 0008 8901 2", false},
      {"CH52 3200 0123 0008 8901 2", false},
      {"CH44 3199 9123 0008 8901 3", false},  // check digits
      {"DE44 3199 9123 0008 8901 2", false},
      {"CH44 31999", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isQrIBAN(NormalizeIBAN(c.iban)), c.qr) << c.iban;
}

TEST(Rules, PayloadBoundInCharacters) {
  // Exactly at the limit in characters but 1994 bytes long, so a count of bytes would fail here.
  EXPECT_TRUE(CheckPayload(Repeat("Ä", 997)));
  // One past the limit, with single-byte letters, so bytes and characters agree on 998.
  const auto over = CheckPayload(Repeat("x", 998));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "invalid payment data: the QR code would hold 998 characters, more than 997");
}

}  // namespace
}  // namespace qrbill
