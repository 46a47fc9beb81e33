#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tests/process.hpp"

namespace {

using testing::MatchesRegex;
using testing_support::Launch;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

const std::string kBinary = HOURBOOK_BINARY;

// The questions up to the debtor question, the debtor's and the last two.
const std::string kCreditorQuestions =
    "Please list your repositories\n"
    "Creditor Name (first & last name or company)\n"
    "Creditor Contact (if for company: Contact person)\n"
    "Creditor Country\n"
    "Creditor City\n"
    "Creditor postcode\n"
    "Creditor Street\n"
    "Creditor house number\n"
    "Creditor IBAN like: CH93 0076 2011 6238 5295 7\n";
const std::string kDebtorQuestion = "Do you want to specify a debtor (Y/n)\n";
const std::string kDebtorQuestions =
    "Debtor Name (first & last name or company)\n"
    "Debtor Contact (if for company: Contact person)\n"
    "Debtor Country\n"
    "Debtor City\n"
    "Debtor postcode\n"
    "Debtor Street\n"
    "Debtor Number\n"
    "Debtor mail address (leave empty to omit)\n";
const std::string kMinimum = "Minimum duration for a issue to be billed\n";
const std::string kPrice = "Price per hour in CHF\n";
const std::string kAllWithoutDebtor = kCreditorQuestions + kDebtorQuestion + kMinimum + kPrice;

// Answers: the repositories and the creditor up to the IBAN, then the rest.
const std::string kRepos = "acme/website, acme/api;\n";
const std::string kCreditor =
    "Muster & Co\nAnna Muster\nCH\nZürich\n8001\nBahnhofstrasse\n1\n"
    "CH93 0076 2011 6238 5295 7\n";
const std::string kWithoutDebtor = kRepos + kCreditor + "n\n15m\n120\n";

const std::string kCreditorJSON =
    R"("Creditor":{"name":"Muster \u0026 Co","Address":{"street":"Bahnhofstrasse","number":"1",)"
    R"("zipCode":"8001","place":"Zürich","country":"CH"},"contact":"Anna Muster",)"
    R"("iban":"CH93 0076 2011 6238 5295 7"})";

// The fatal log line that ends an unfinished questionnaire.
std::string Unfinished(const std::string& question) {
  return "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} questionnaire not finished: "
         "the input ended before \"" +
         question + "\" was answered; no file was written\n";
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> existing;  // out.json before the run
  std::string input;
  int status;
  std::string out;
  std::string err;                  // a regular expression
  std::optional<std::string> file;  // out.json after the run; empty: none
};

TEST(RequestCommandTest, Questionnaire) {
  const Case cases[] = {
      {"with a debtor, after bad answers",
       {"out.json"},
       std::nullopt,
       kRepos + "Muster & Co\nAnna Muster\nCH\nZürich\n8001\nBahnhofstrasse\n1\n"
                "CH9300762011623852957\nCH93 0076 2011 6238 5295 7\n"
                "\nKunde <AG>\nBen Kunde\nCH\nBern\n3000\nMarktgasse\n5\nben@example.com\n"
                "90\n1h30m\n-1\nnan\ninf\n87.5\n",
       0,
       kCreditorQuestions + "your input is to short. Minimum length is 26\n" + kDebtorQuestion +
           kDebtorQuestions + kMinimum + "please enter a number\n" + kPrice +
           "your number must be bigger than 0\nplease enter a number\nplease enter a number\n",
       "",
       R"({"Repos":["acme/website","acme/api"],)" + kCreditorJSON +
           R"(,"Debtor":{"name":"Kunde \u003cAG\u003e","Address":{"street":"Marktgasse",)"
           R"("number":"5","zipCode":"3000","place":"Bern","country":"CH"},)"
           R"("contact":"Ben Kunde"},"MailTo":"ben@example.com","DurationThreshold":5400000000000,)"
           R"("HourlyRate":87.5})"
           "\n"},
      {"payment fields that a QR bill refuses, then right ones",
       {"out.json"},
       std::nullopt,
       kRepos + std::string(71, 'x') +
           "\nMuster & Co\nAnna Muster\nSchweiz\nCH\nZürich 😀\nZürich\n"
           "8001\nBahnhofstrasse\n1\nCH93 0076 2011 6238 5295 8\nCH93 0076 2011 6238 5295 7\n"
           "n\n15m\n120\n",
       0,
       "Please list your repositories\n"
       "Creditor Name (first & last name or company)\n"
       "your input is to long. Maximum length is 70\n"
       "Creditor Contact (if for company: Contact person)\n"
       "Creditor Country\n"
       "please enter a two-letter country code such as CH\n"
       "Creditor City\n"
       "this character cannot be printed on a QR bill: 😀 (U+1F600)\n"
       "Creditor postcode\n"
       "Creditor Street\n"
       "Creditor house number\n"
       "Creditor IBAN like: CH93 0076 2011 6238 5295 7\n"
       "not a valid IBAN: the check digits do not match\n" +
           kDebtorQuestion + kMinimum + kPrice,
       "",
       R"({"Repos":["acme/website","acme/api"],)" + kCreditorJSON +
           R"(,"Debtor":null,"MailTo":"","DurationThreshold":900000000000,"HourlyRate":120})"
           "\n"},
      {"without a debtor, over an existing file, the list over two lines",
       {"out.json"},
       "old\n",
       "acme/website,\n  acme/api; dropped\n" + kCreditor + "n\n0\n0",
       0,
       kAllWithoutDebtor,
       "",
       R"({"Repos":["acme/website","acme/api"],)" + kCreditorJSON +
           R"(,"Debtor":null,"MailTo":"","DurationThreshold":0,"HourlyRate":0})"
           "\n"},
      {"empty input",
       {"out.json"},
       std::nullopt,
       "",
       1,
       "Please list your repositories\n",
       Unfinished("Please list your repositories"),
       std::nullopt},
      {"input ends after question 5",
       {"out.json"},
       std::nullopt,
       kRepos + "Muster & Co\nAnna Muster\nCH\nZürich\n",
       1,
       kCreditorQuestions.substr(0, kCreditorQuestions.find("Creditor Street")),
       Unfinished("Creditor postcode"),
       std::nullopt},
      {"input ends after question 5, over an existing file",
       {"out.json"},
       "old\n",
       kRepos + "Muster & Co\nAnna Muster\nCH\nZürich\n",
       1,
       kCreditorQuestions.substr(0, kCreditorQuestions.find("Creditor Street")),
       Unfinished("Creditor postcode"),
       "old\n"},
      {"input ends after a bad last answer",
       {"out.json"},
       std::nullopt,
       kRepos + kCreditor + "n\n15m\nnan\n",
       1,
       kAllWithoutDebtor + "please enter a number\n",
       Unfinished("Price per hour in CHF"),
       std::nullopt},
      {"a folder that does not exist",
       {"missing/out.json"},
       std::nullopt,
       kWithoutDebtor,
       1,
       kAllWithoutDebtor +
           "can't open file: missing/out.json open missing/out.json: No such file or directory",
       "",
       std::nullopt},
      {"a full disk",
       {"/dev/full"},
       std::nullopt,
       kWithoutDebtor,
       1,
       kAllWithoutDebtor + "can't write file: /dev/full write /dev/full: No space left on device",
       "",
       std::nullopt},
      {"no file named",
       {},
       std::nullopt,
       kWithoutDebtor,
       0,
       "please specify output file\n",
       "",
       std::nullopt},
  };
  // A created file has the permission bits 0666 less the umask.
  const mode_t saved = umask(027);
  for (const auto& c : cases) {
    TempDir dir;
    const std::string out = dir.path() + "/out.json";
    if (c.existing) dir.Write("out.json", *c.existing);
    Launch launch{
        .argv = {kBinary, "request"}, .input = c.input, .env = {}, .unset = {}, .cwd = dir.path()};
    launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
    const auto outcome = RunProcess(launch);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.out, c.out) << c.name;
    if (c.err.empty()) {
      EXPECT_EQ(outcome.err, "") << c.name;
    } else {
      EXPECT_THAT(outcome.err, MatchesRegex(c.err)) << c.name;
    }
    if (!c.file) {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
      continue;
    }
    EXPECT_EQ(ReadFile(out), *c.file) << c.name;
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0) << c.name;
    if (!c.existing) {
      EXPECT_EQ(info.st_mode & 0777, 0640u) << c.name;
    }
  }
  umask(saved);
}

}  // namespace
