/*
 * Runs tables of texts through ParseMailAddress and of mailboxes through FormatMailAddress, and
 * compares the results exactly. Accepted input is checked for both name and address, refused input
 * for its full error message. The formatting cases are also parsed again, which ties the two
 * functions together: a change to quoting or encoding in one must be matched in the other.
 */
#include "mail/address.hpp"

#include <gtest/gtest.h>

namespace mail {
namespace {

// Accepted forms, from bare addresses through quoted and encoded names to comments, quoted local
// parts and a domain literal. An empty name is expected wherever the input has none.
TEST(ParseMailAddress, Mailboxes) {
  struct Case {
    std::string in;
    std::string name, address;
  };
  // Rows that differ slightly pin down one rule each: "Anna   Muster<" shows that runs of blanks
  // shrink to one and that none is needed before the bracket, and "John Q. Public" that a dot may
  // stand in an unquoted name.
  const Case cases[] = {
      {"anna@example.com", "", "anna@example.com"},
      {"  anna@example.com\t", "", "anna@example.com"},
      {"<anna@example.com>", "", "anna@example.com"},
      {"Anna Muster <anna@example.com>", "Anna Muster", "anna@example.com"},
      {"Anna   Muster<anna@example.com>", "Anna Muster", "anna@example.com"},
      {"John Q. Public <jqp@example.com>", "John Q. Public", "jqp@example.com"},
      {"\"Muster, Anna\" <anna@example.com>", "Muster, Anna", "anna@example.com"},
      {R"("A \"Q\" \\ B" <a@example.com>)", R"(A "Q" \ B)", "a@example.com"},
      {"=?UTF-8?q?Zo=C3=AB?= <zoe@example.ch>", "Zoë", "zoe@example.ch"},
      {"=?utf-8?B?Wm/Dqw==?= Meier <zoe@example.ch>", "Zoë Meier", "zoe@example.ch"},
      {"=?ISO-8859-1?Q?Andr=E9?= =?ISO-8859-1?Q?_Meier?= <a@example.ch>", "André Meier",
       "a@example.ch"},
      {"\"=?UTF-8?q?x?=\" <a@example.ch>", "=?UTF-8?q?x?=", "a@example.ch"},
      {"Zoë <zoë@exämple.ch>", "Zoë", "zoë@exämple.ch"},
      {"anna@example.com (Anna at work)", "", "anna@example.com"},
      {"Anna (née (B)) <anna (home) @ example.com>", "Anna", "anna@example.com"},
      {"\"anna\"@example.com", "", "anna@example.com"},
      {"\"anna maria\"@example.com", "", "\"anna maria\"@example.com"},
      {"\"a\\\"b\"@example.com", "", "\"a\\\"b\"@example.com"},
      {"anna@[192.0.2.1]", "", "anna@[192.0.2.1]"},
      {"first.last+tag@sub.example.com", "", "first.last+tag@sub.example.com"},
  };
  for (const auto& c : cases) {
    const auto got = ParseMailAddress(c.in);
    // ASSERT ends the test here, because reading got-> below is undefined when parsing failed. The
    // input is printed to tell which row it was.
    ASSERT_TRUE(got) << c.in << ": " << got.error().message;
    EXPECT_EQ(got->Name, c.name) << c.in;
    EXPECT_EQ(got->Address, c.address) << c.in;
  }
}

// Refused forms, each with the message a user would see. The message quotes the input with
// escapes, so a line break shows as \r\n.
TEST(ParseMailAddress, Errors) {
  struct Case {
    std::string in;
    std::string error;
  };
  const Case cases[] = {
      {"", R"(mail address "": no address)"},
      {"  ", R"(mail address "  ": no address)"},
      {"anna", R"(mail address "anna": missing @ between local part and domain)"},
      {"anna@", R"(mail address "anna@": no domain after the @)"},
      {"@example.com", R"(mail address "@example.com": no local part before the @)"},
      {"a..b@example.com", R"(mail address "a..b@example.com": invalid local part "a..b")"},
      {"a@example..com", R"(mail address "a@example..com": invalid domain "example..com")"},
      {"Anna <anna@example.com",
       R"(mail address "Anna <anna@example.com": missing > after the address)"},
      {"Anna anna@example.com",
       R"(mail address "Anna anna@example.com": missing @ between local part and domain)"},
      {"\"Anna <a@example.com>",
       R"(mail address "\"Anna <a@example.com>": unclosed quoted string)"},
      {"Anna (x <a@example.com>", R"(mail address "Anna (x <a@example.com>": unclosed comment)"},
      {"a@example.com, b@example.com",
       R"(mail address "a@example.com, b@example.com": unexpected text after the address)"},
      {"Anna <a@example.com> x",
       R"(mail address "Anna <a@example.com> x": unexpected text after the address)"},
      {"Müller, Hans <h@example.ch>",
       R"(mail address "Müller, Hans <h@example.ch>": missing < before the address)"},
      {"team: a@example.com;",
       R"(mail address "team: a@example.com;": missing @ between local part and domain)"},
      {"Anna <a@example.com>\r\nBcc: x@example.com",
       R"(mail address "Anna <a@example.com>\r\nBcc: x@example.com": holds a control character)"},
      {"\xff@example.com", R"(mail address "\xff@example.com": not valid UTF-8)"},
      {"=?KOI8-R?Q?x?= <a@example.com>",
       R"(mail address "=?KOI8-R?Q?x?= <a@example.com>": unsupported charset "KOI8-R" in encoded word "=?KOI8-R?Q?x?=")"},
  };
  for (const auto& c : cases) {
    const auto got = ParseMailAddress(c.in);
    // error() may be read only when there is no value, hence ASSERT again.
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error().message, c.error);
  }
}

// One row has no name, two have ASCII names that get quoted, and two have names that need
// encoding. In "Müller, Hans" the comma is encoded too, as =2C, since a bare comma would end the
// name when read back.
TEST(FormatMailAddress, CanonicalForms) {
  struct Case {
    MailAddress in;
    std::string out;
  };
  const Case cases[] = {
      {{"", "a@example.com"}, "<a@example.com>"},
      {{"Anna Muster", "a@example.com"}, "\"Anna Muster\" <a@example.com>"},
      {{R"(A "Q" \ B)", "a@example.com"}, R"("A \"Q\" \\ B" <a@example.com>)"},
      {{"Zoë", "a@example.com"}, "=?UTF-8?q?Zo=C3=AB?= <a@example.com>"},
      {{"Müller, Hans", "a@example.com"}, "=?UTF-8?q?M=C3=BCller=2C_Hans?= <a@example.com>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMailAddress(c.in), c.out);
    // What is written reads back as it was.
    const auto back = ParseMailAddress(c.out);
    ASSERT_TRUE(back) << back.error().message;
    // Compares name and address together through the defaulted operator== of MailAddress.
    EXPECT_EQ(*back, c.in);
  }
}

}  // namespace
}  // namespace mail
