/*
 * Checks how a Request is written as JSON, read back, and refused. Sample gives a filled request
 * and Read hands a text to FromJSON; the first tests compare ToJSON's output byte for byte and
 * read it again, the later ones run tables of hand-written texts. Those tables pin the rules for
 * letter case, null and repeated keys, the billing terms with their exact error messages, and the
 * splitting of "owner/name" entries by GetRepos. The tests share no state, so a case can be added
 * without touching the others.
 */
#include "invoice/request.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace invoice {
namespace {

using namespace std::chrono_literals;

Request Sample() {
  Request r;
  r.Repos = {"acme/website", "acme/api"};
  r.Creditor = {.Name = "Muster & Co",
                .Address = {.Street = "Bahnhofstrasse",
                            .Number = "1",
                            .ZIPCode = "8001",
                            .Place = "Zürich",
                            .Country = "CH"},
                .Contact = "Anna Muster",
                .IBAN = "CH93 0076 2011 6238 5295 7"};
  // A debtor with nothing but a name. Its empty IBAN is left out of the written text, while its
  // empty address fields and contact are written as empty strings.
  r.Debtor = qrbill::Party{.Name = "Kunde AG", .Address = {}, .Contact = "", .IBAN = ""};
  // Written as a count of nanoseconds: 90 * 60 s = 5400 s, which is 5400000000000.
  r.DurationThreshold = 90min;
  r.HourlyRate = 87.5;
  return r;
}

// FromJSON takes a reader, so the text is wrapped in one. The result is passed on unopened, which
// lets a test look at either the request or the error.
platform::Result<Request> Read(const std::string& text) {
  platform::StringReader in(text);
  return FromJSON(in);
}

// The whole text is compared, so a change in key order, key spelling, spacing, escaping or the
// closing newline fails here. The spelling is mixed: "Creditor" and "Address" start with a
// capital, "name" and "zipCode" do not.
TEST(RequestFileTest, WritesOneCompactLineInKeyOrder) {
  EXPECT_EQ(ToJSON(Sample()),
            R"({"Repos":["acme/website","acme/api"],"Creditor":{"name":"Muster \u0026 Co",)"
            R"("Address":{"street":"Bahnhofstrasse","number":"1","zipCode":"8001",)"
            R"("place":"Zürich","country":"CH"},"contact":"Anna Muster",)"
            R"("iban":"CH93 0076 2011 6238 5295 7"},"Debtor":{"name":"Kunde AG",)"
            R"("Address":{"street":"","number":"","zipCode":"","place":"","country":""},)"
            R"("contact":""},"MailTo":"","DurationThreshold":5400000000000,"HourlyRate":87.5})"
            "\n");

  // A default request still writes its main keys: the empty list as [] and not null, the absent
  // debtor as null, and the creditor without "iban", since that is empty.
  Request empty;
  EXPECT_EQ(ToJSON(empty),
            R"({"Repos":[],"Creditor":{"name":"","Address":{"street":"","number":"",)"
            R"("zipCode":"","place":"","country":""},"contact":""},"Debtor":null,)"
            R"("MailTo":"","DurationThreshold":0,"HourlyRate":0})"
            "\n");

  // JSON has no notation for NaN. The result is then an empty string, without even the newline,
  // rather than a text with a hole in it.
  Request unwritable = Sample();
  unwritable.HourlyRate = std::nan("");
  EXPECT_EQ(ToJSON(unwritable), "");
}

// Plain equality is enough for the rate, as 87.5 is exact in binary. The debtor's IBAN, omitted in
// the text, must come back as the empty string it was.
TEST(RequestFileTest, ReadsBackWhatItWrites) {
  const Request sample = Sample();
  auto read = Read(ToJSON(sample));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->Repos, sample.Repos);
  EXPECT_EQ(read->Creditor, sample.Creditor);
  EXPECT_EQ(read->Debtor, sample.Debtor);
  EXPECT_EQ(read->DurationThreshold, 90min);
  EXPECT_EQ(read->HourlyRate, 87.5);
}

TEST(RequestFileTest, ReadingRules) {
  // Lower-case keys, unknown keys, a later repeated key, null values, trailing text.
  auto read = Read(R"({"repos":["a/b"],"creditor":{"NAME":"C","address":{"ZIPCODE":"3000"}},)"
                   R"("debtor":{"name":"D"},"mailto":"d@example.com","durationthreshold":60,)"
                   R"("hourlyrate":120,"extra":{"x":1},"MailTo":"e@example.com","Repos":null})"
                   " and then anything");
  ASSERT_TRUE(read) << read.error().message;
  // The later "Repos":null leaves the list read before it in place; null does not empty it.
  EXPECT_EQ(read->Repos, std::vector<std::string>{"a/b"});
  EXPECT_EQ(read->Creditor.Name, "C");
  EXPECT_EQ(read->Creditor.Address.ZIPCode, "3000");
  ASSERT_TRUE(read->Debtor);
  EXPECT_EQ(read->Debtor->Name, "D");
  // "mailto" and "MailTo" are one key, and the value that comes last in the text is kept.
  EXPECT_EQ(read->MailTo, "e@example.com");
  // A bare number counts nanoseconds, so 60 is neither a minute nor 60 seconds.
  EXPECT_EQ(read->DurationThreshold, 60ns);
  EXPECT_EQ(read->HourlyRate, 120);

  // For the debtor, null does take back what was read, unlike for Repos above: the request ends
  // without one. An empty creditor object is accepted and changes nothing.
  auto no_debtor = Read(R"({"Debtor":{"name":"D"},"Debtor":null,"Creditor":{}})");
  ASSERT_TRUE(no_debtor);
  EXPECT_FALSE(no_debtor->Debtor);
  EXPECT_EQ(no_debtor->Creditor, qrbill::Party{});
}

// A repeated object is read into the value already there instead of replacing it. After
// {"name":"A","contact":"C"}, a second {"name":"B"} changes the name and leaves the contact "C".
TEST(RequestFileTest, RepeatedKeysAreReadOverWhatCameBefore) {
  using qrbill::Address;
  using qrbill::Party;
  // The name only labels a failure; the last three fields are what the text must give.
  struct Case {
    const char* name;
    std::string text;
    Party creditor;
    std::optional<Party> debtor;
    std::string mail_to;
  };
  // Only null clears an object. Debtor "D", then null, then contact "K" ends with an empty name,
  // whereas without the null the name "D" and the IBAN "I" survive beside "K". Letter case does
  // not separate keys, so place "P", PLACE "Q" and place "R" end as "R".
  const Case cases[] = {
      {"party repeated exactly",
       R"({"Creditor":{"name":"A","contact":"C"},"Creditor":{"name":"B"}})",
       {.Name = "B", .Address = {}, .Contact = "C", .IBAN = ""},
       std::nullopt,
       ""},
      {"party in another case",
       R"({"Creditor":{"name":"A","contact":"C"},"creditor":{"name":"B"}})",
       {.Name = "B", .Address = {}, .Contact = "C", .IBAN = ""},
       std::nullopt,
       ""},
      {"address repeated exactly",
       R"({"Creditor":{"Address":{"street":"S","place":"P"},"Address":{"street":"T"}}})",
       {.Name = "",
        .Address = {.Street = "T", .Number = "", .ZIPCode = "", .Place = "P", .Country = ""},
        .Contact = "",
        .IBAN = ""},
       std::nullopt,
       ""},
      {"address field repeated",
       R"({"Creditor":{"Address":{"place":"P","PLACE":"Q","place":"R"}}})",
       {.Name = "",
        .Address = {.Street = "", .Number = "", .ZIPCode = "", .Place = "R", .Country = ""},
        .Contact = "",
        .IBAN = ""},
       std::nullopt,
       ""},
      {"debtor repeated, then dropped, then given again",
       R"({"Debtor":{"name":"D","iban":"I"},"Debtor":{"contact":"K"}})",
       {},
       Party{.Name = "D", .Address = {}, .Contact = "K", .IBAN = "I"},
       ""},
      {"debtor dropped and given again",
       R"({"Debtor":{"name":"D"},"Debtor":null,"Debtor":{"contact":"K"}})",
       {},
       Party{.Name = "", .Address = {}, .Contact = "K", .IBAN = ""},
       ""},
      {"three spellings, the last wins",
       R"({"MailTo":"a","mailto":"b","MailTo":"c"})",
       {},
       std::nullopt,
       "c"},
  };
  // Each case checks all three values, so a text about one key also shows that the others keep
  // their defaults.
  for (const auto& c : cases) {
    auto read = Read(c.text);
    ASSERT_TRUE(read) << c.name << ": " << read.error().message;
    EXPECT_EQ(read->Creditor, c.creditor) << c.name;
    EXPECT_EQ(read->Debtor, c.debtor) << c.name;
    EXPECT_EQ(read->MailTo, c.mail_to) << c.name;
  }
}

// Empty input and an array fail as a whole; the other texts hold one value of the wrong type.
// Nothing is converted: "120" is no number and "1h" no duration. A wrong type deep inside the
// creditor refuses the entire request.
TEST(RequestFileTest, RefusesWhatIsNoRequest) {
  const char* cases[] = {
      "",
      "[1,2]",
      R"({"DurationThreshold":"1h"})",
      R"({"HourlyRate":"120"})",
      R"({"Repos":"acme/web"})",
      R"({"Creditor":{"name":5}})",
      R"({"Creditor":{"Address":"Bahnhofstrasse 1"}})",
  };
  for (const char* text : cases) EXPECT_FALSE(Read(text)) << text;
}

// The keys of the terms, read by the file's rules: any letter case, the
// later of repeated keys, null for absent.
TEST(RequestFileTest, ReadsTheTerms) {
  // An expected {} stands for the terms of a default request, so null after "fr" shows as a
  // language taken back. The range applies to the value that remains: 400 followed by 10 is read
  // as 10. Both ends, 0 and 365 days, are accepted.
  const struct {
    const char* text;
    Terms terms;
  } cases[] = {
      {R"({})", {}},
      {R"({"Language":"fr"})", {.Language = Language::French}},
      {R"({"language":"it","LANGUAGE":"en"})", {.Language = Language::English}},
      {R"({"Language":"fr","Language":null})", {}},
      {R"({"paymenttermdays":30})", {.PaymentTermDays = 30}},
      {R"({"PaymentTermDays":0})", {.PaymentTermDays = 0}},
      {R"({"PaymentTermDays":365})", {.PaymentTermDays = 365}},
      {R"({"PaymentTermDays":400,"PaymentTermDays":10})", {.PaymentTermDays = 10}},
      {R"({"PaymentTermDays":10,"PaymentTermDays":null})", {}},
      {R"({"VatNumber":"CHE-123.456.788 TVA"})", {.VatNumber = "CHE-123.456.788 TVA"}},
      // The rate before the number that it needs; a rate of 0 is no VAT.
      {R"({"vatrate":8.1,"VATNUMBER":"CHE-123.456.788 MWST"})",
       {.VatRate = 8.1, .VatNumber = "CHE-123.456.788 MWST"}},
      {R"({"VatRate":0})", {}},
      {R"({"VatRate":8.1,"VatRate":0})", {}},
      {R"({"VatRate":100,"VatNumber":"CHE-123.456.788 VAT"})",
       {.VatRate = 100, .VatNumber = "CHE-123.456.788 VAT"}},
      {R"({"VatRate":2.55,"VatNumber":"CHE-123.456.788 IVA"})",
       {.VatRate = 2.55, .VatNumber = "CHE-123.456.788 IVA"}},
  };
  for (const auto& c : cases) {
    auto read = Read(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().message;
    EXPECT_EQ(read->Terms, c.terms) << c.text;
  }
}

// The need of a rate for a number is judged on what is left after the last key: a valid VatNumber
// followed by an empty one fails like a missing one. For the check digit, 12345678 gives 8, so
// CHE-123.456.788 is accepted and CHE-123.456.789 refused.
TEST(RequestFileTest, RefusesTermsNamingTheKey) {
  // The messages are compared in full, and each begins with the key in the file's own spelling.
  // Unlike keys, the language codes are matched with their letter case, so "DE" is refused.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"Language":"es"})", "Language: not one of de, fr, it or en: \"es\""},
      {R"({"Language":"DE"})", "Language: not one of de, fr, it or en: \"DE\""},
      {R"({"Language":""})", "Language: not one of de, fr, it or en: \"\""},
      {R"({"Language":1})", "Language holds a number where a string belongs"},
      {R"({"Language":"de","Language":"deutsch"})",
       "Language: not one of de, fr, it or en: \"deutsch\""},
      {R"({"PaymentTermDays":366})",
       "PaymentTermDays: 366 is not a whole number of days from 0 to 365"},
      {R"({"PaymentTermDays":-1})",
       "PaymentTermDays: -1 is not a whole number of days from 0 to 365"},
      {R"({"PaymentTermDays":30.5})",
       "PaymentTermDays holds a number with a fraction or exponent where an integer belongs"},
      {R"({"PaymentTermDays":"30"})", "PaymentTermDays holds a string where an integer belongs"},
      {R"({"VatRate":-0.1,"VatNumber":"CHE-123.456.788 MWST"})",
       "VatRate: -0.1 is not a percentage from 0 to 100"},
      {R"({"VatRate":100.5,"VatNumber":"CHE-123.456.788 MWST"})",
       "VatRate: 100.5 is not a percentage from 0 to 100"},
      {R"({"VatRate":1e999,"VatNumber":"CHE-123.456.788 MWST"})",
       "VatRate holds a number beyond the range of a floating-point number"},
      {R"({"VatRate":8.125,"VatNumber":"CHE-123.456.788 MWST"})",
       "VatRate: 8.125 has more than two decimals; give the rate in percent, such as 8.1"},
      {R"({"VatRate":1e-7,"VatNumber":"CHE-123.456.788 MWST"})",
       "VatRate: 1e-07 has more than two decimals; give the rate in percent, such as 8.1"},
      {R"({"VatRate":8.1})",
       "VatRate: 8.1 % of VAT needs the creditor's VatNumber on the invoice: give it as "
       "\"VatNumber\": \"CHE-123.456.788 MWST\""},
      {R"({"VatRate":8.1,"VatNumber":"CHE-123.456.788 MWST","VatNumber":""})",
       "VatRate: 8.1 % of VAT needs the creditor's VatNumber on the invoice: give it as "
       "\"VatNumber\": \"CHE-123.456.788 MWST\""},
      {R"({"VatNumber":"CHE-123.456.789 MWST"})",
       "VatNumber \"CHE-123.456.789 MWST\": the check digit does not match: the last digit of "
       "the UID is not the one its first eight give; check the number on the UID register"},
      {R"({"VatNumber":"CHE-123.456.788"})",
       "VatNumber \"CHE-123.456.788\": not a UID with its VAT suffix, such as CHE-123.456.788 "
       "MWST (the suffix MWST, TVA, IVA or VAT)"},
  };
  for (const auto& c : cases) {
    auto read = Read(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.error) << c.text;
  }
}

// The questionnaire's files stay as they are: the terms' keys are written
// only when set, and read back.
TEST(RequestFileTest, WritesTheTermsThatAreSet) {
  Request r = Sample();
  const std::string plain = ToJSON(r);
  EXPECT_EQ(plain.find("Language"), std::string::npos);
  // This one search covers both VatRate and VatNumber.
  EXPECT_EQ(plain.find("Vat"), std::string::npos);
  EXPECT_EQ(plain.find("PaymentTermDays"), std::string::npos);
  // A term of 0 days is a set value, distinct from an absent one, and has to appear in the text.
  r.Terms = {.Language = Language::Italian,
             .PaymentTermDays = 0,
             .VatRate = 8.1,
             .VatNumber = "CHE-123.456.788 IVA"};
  const std::string text = ToJSON(r);
  // The terms follow HourlyRate, the last key of a file without them, so that everything before
  // them is unchanged.
  EXPECT_TRUE(text.ends_with(R"("HourlyRate":87.5,"Language":"it","PaymentTermDays":0,)"
                             R"("VatRate":8.1,"VatNumber":"CHE-123.456.788 IVA"})"
                             "\n"))
      << text;
  auto read = Read(text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->Terms, r.Terms);
}

// Owner and name are trimmed and may be empty, but "." and ".." are refused for either the owner
// or the name. Repeats are dropped without regard to letter case or surrounding blanks, and the
// first spelling stays: five entries for website and shop give two pairs.
TEST(RequestFileTest, GetRepos) {
  struct Case {
    std::vector<std::string> repos;
    std::vector<invoice::Repo> pairs;
    std::string error;
  };
  // The index in a message counts from 0, and the entry is quoted as it was given, blanks
  // included. One bad entry fails the list, even next to good ones.
  const Case cases[] = {
      {{"acme/website"}, {{"acme", "website"}}, ""},
      {{"acme/"}, {{"acme", ""}}, ""},
      {{"/x", " a / b "}, {{"", "x"}, {"a", "b"}}, ""},
      {{"acme/website", "acme/website", "acme/shop", " ACME/Website\t", "Acme/Shop"},
       {{"acme", "website"}, {"acme", "shop"}},
       ""},
      {{"acme/..", "x/y"},
       {},
       "cannot read body: repo with index 0 (\"acme/..\") has \"..\" as its name: give owner/name"},
      {{"x/y", " . /site"},
       {},
       "cannot read body: repo with index 1 (\" . /site\") has \".\" as its owner: give "
       "owner/name"},
      {{}, {}, ""},
      {{"acme/web/site"}, {}, "cannot read body: repo with index 0 does not split into 2 parts"},
      {{"acme"}, {}, "cannot read body: repo with index 0 does not split into 2 parts"},
      {{"acme/a", "acme-b"}, {}, "cannot read body: repo with index 1 does not split into 2 parts"},
  };
  for (const auto& c : cases) {
    Request r;
    r.Repos = c.repos;
    auto pairs = r.GetRepos();
    // An empty error marks a case that must succeed.
    if (c.error.empty()) {
      ASSERT_TRUE(pairs) << pairs.error().message;
      EXPECT_EQ(*pairs, c.pairs);
    } else {
      ASSERT_FALSE(pairs);
      EXPECT_EQ(pairs.error().message, c.error);
    }
  }
  // RepeatedRepo compares by the same rules but returns the repeated entry untrimmed, as it stands
  // in the list.
  EXPECT_EQ(RepeatedRepo({"acme/website", "acme/shop"}), std::nullopt);
  EXPECT_EQ(RepeatedRepo({"acme/website", "acme/shop", " Acme/WEBSITE"}), " Acme/WEBSITE");
}

}  // namespace
}  // namespace invoice
