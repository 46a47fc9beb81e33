/*
 * Runs the binary's request command with prepared answers on standard input and checks the
 * questions and refusals it prints, its exit status and the JSON file it leaves. Expected output
 * is pieced together from the question constants, with refusals slotted in behind the question
 * they belong to. A run has a fresh TempDir as its working folder, so a relative file name lands
 * there and cases do not see one another's files. The first test compares whole files and covers
 * failures; the second varies single answers and looks for a fragment of the file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tests/support/process.hpp"

namespace {

using testing::MatchesRegex;
using testing_support::Launch;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

// RunProcess changes to the temporary folder before it starts the program, so a relative path here
// would be looked up from there.
const std::string kBinary = HOURBOOK_BINARY;

// The questions up to the debtor question, the debtor's and the last two.
const std::string kReposQuestion =
    "Please list your repositories as owner/name, separated by commas or line ends; end the "
    "list with ;\n";
// Built from kReposQuestion when the program starts. Constants in one file are initialised from
// top to bottom, so the pieces must stay above the strings that use them.
const std::string kCreditorQuestions = kReposQuestion +
                                       "Creditor Name (first & last name or company)\n"
                                       "Creditor Contact (if for company: Contact person)\n"
                                       "Creditor Country\n"
                                       "Creditor City\n"
                                       "Creditor postcode\n"
                                       "Creditor Street\n"
                                       "Creditor house number\n"
                                       "Creditor IBAN like: CH93 0076 2011 6238 5295 7\n";
// The capital Y marks the default: a blank line counts as yes and leads to the debtor's questions,
// while "n" goes straight to the minimum duration.
const std::string kDebtorQuestion = "Do you want to specify a debtor (Y/n)\n";
// The mail address is asked along with the debtor but is expected in the file as MailTo, outside
// the Debtor object.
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
// Expected once for each refused answer; the question itself is not printed again.
const std::string kDurationRefused = "please enter a duration such as 15m or 1h 30min\n";
const std::string kPrice = "Price per hour in CHF\n";
// The whole standard output of a run without a debtor in which no answer is refused. It is
// compared exactly, so a reworded question must change here too.
const std::string kAllWithoutDebtor = kCreditorQuestions + kDebtorQuestion + kMinimum + kPrice;

// Answers: the repositories and the creditor up to the IBAN, then the rest.
const std::string kRepos = "acme/website, acme/api;\n";
// Eight lines, one for each creditor question in the order asked; a line more or less would shift
// the later answers to the wrong questions.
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
  // The question goes into the pattern unescaped. That works for the questions passed here, but
  // one with parentheses, such as the creditor's name, would need them escaped to match literally.
  return "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} questionnaire not finished: "
         "the input ended before \"" +
         question + "\" was answered; no file was written\n";
}

// One run of the command with the state of the folder before and after. For existing and file, an
// absent value means that there is no out.json, which differs from an empty file.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> existing;  // out.json before the run
  std::string input;
  int status;
  std::string out;
  // Left empty, it demands that nothing at all is written to standard error.
  std::string err;                  // a regular expression
  std::optional<std::string> file;  // out.json after the run; empty: none
};

// Covers complete runs, input that ends early and files that cannot be written. An unfinished run
// must leave the folder as it was: no new file, and an old one untouched. Status 1 stands for a
// failure while running, 2 for a missing file name, which is reported before the first question.
TEST(RequestCommandTest, Questionnaire) {
  // Durations are stored in nanoseconds: 1h30m is 5400 s, so 5400000000000, and 15m is 900 s, so
  // 900000000000. A bare 90 is refused for want of a unit, yet a plain 0 is taken. The name of 71
  // letters is one over the limit of 70. Where the input stops after the city, the postcode
  // question has been printed but not answered, so the expected output is cut just before
  // "Creditor Street".
  const Case cases[] = {
      {"with a debtor, after bad answers",
       {"out.json"},
       std::nullopt,
       kRepos + "Muster & Co\nAnna Muster\nCH\nZürich\n8001\nBahnhofstrasse\n1\n"
                "CH93 0076 2011 6238 5295 7\n"
                "\nKunde <AG>\nBen Kunde\nCH\nBern\n3000\nMarktgasse\n5\nben@example.com\n"
                "90\n1h30m\n-1\nnan\ninf\n87.5\n",
       0,
       kCreditorQuestions + kDebtorQuestion + kDebtorQuestions + kMinimum + kDurationRefused +
           kPrice +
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
       kReposQuestion +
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
       kReposQuestion,
       Unfinished(kReposQuestion.substr(0, kReposQuestion.size() - 1)),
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
       kAllWithoutDebtor,
       "can't open file: missing/out.json open missing/out.json: No such file or directory\n",
       std::nullopt},
      {"a full disk",
       {"/dev/full"},
       std::nullopt,
       kWithoutDebtor,
       1,
       kAllWithoutDebtor,
       "can't write file: /dev/full write /dev/full: No space left on device\n",
       std::nullopt},
      {"no file named",
       {},
       std::nullopt,
       kWithoutDebtor,
       2,
       "",
       "please specify output file\n",
       std::nullopt},
  };
  // A created file has the permission bits 0666 less the umask.
  const mode_t saved = umask(027);
  for (const auto& c : cases) {
    TempDir dir;
    // Checked even when a case names another target, so the runs with a missing folder, /dev/full
    // or no name must not leave a file here either.
    const std::string out = dir.path() + "/out.json";
    if (c.existing) dir.Write("out.json", *c.existing);
    // With cwd set to the folder, the program gets the path as the case spells it, and messages
    // such as the one for missing/out.json can be compared literally.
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
    // Without an expected file there is nothing to read or stat, so the case ends here.
    if (!c.file) {
      EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
      continue;
    }
    EXPECT_EQ(ReadFile(out), *c.file) << c.name;
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0) << c.name;
    // Where a file existed before, its bits may come from dir.Write and would say nothing about
    // how the program creates one.
    if (!c.existing) {
      // 0666 without the bits of 027 is 0640: the group loses writing, others lose everything.
      EXPECT_EQ(info.st_mode & 0777, 0640u) << c.name;
    }
  }
  // The mask belongs to the whole process and is inherited by the programs it starts, so later
  // tests need the old one back.
  umask(saved);
}

// Answers typed as a person in Switzerland would: each case changes some
// answers of an otherwise complete questionnaire without a debtor, and
// shows the refusals (in order, right behind their questions) and a part of
// the file written.
TEST(RequestCommandTest, TakesSwissInput) {
  // Each field holds everything typed for its question, line ends included. A case can therefore
  // give several lines, refused ones first and the accepted one last, and leave the other fields
  // at answers that pass.
  struct Answers {
    std::string repos = "acme/website;\n";
    std::string number = "1\n";
    std::string iban = "CH93 0076 2011 6238 5295 7\n";
    std::string debtor = "n\n";
    std::string minimum = "15m\n";
    std::string rate = "120\n";
  };
  struct SwissCase {
    const char* name;
    Answers answers;
    std::string out;   // the whole standard output
    std::string json;  // a part of the file
  };
  // Together with number and iban below, this is kCreditorQuestions without the repositories
  // question, split so that refusals can be placed between the parts.
  const std::string creditor =
      "Creditor Name (first & last name or company)\n"
      "Creditor Contact (if for company: Contact person)\n"
      "Creditor Country\nCreditor City\nCreditor postcode\nCreditor Street\n";
  const std::string number = "Creditor house number\n";
  const std::string iban = "Creditor IBAN like: CH93 0076 2011 6238 5295 7\n";
  // Builds the expected output with refusals behind four of the questions; an empty argument means
  // that the answer was taken at once. It leaves out the debtor's questions, so the case with a
  // debtor joins its output by hand.
  const auto questions = [&](const std::string& afterRepos, const std::string& afterIban,
                             const std::string& afterMinimum, const std::string& afterRate) {
    return kReposQuestion + afterRepos + creditor + number + iban + afterIban + kDebtorQuestion +
           kMinimum + afterMinimum + kPrice + afterRate;
  };
  const std::string plain = questions("", "", "", "");
  // Of the six minimum durations, the blank line, 15, 1h30 and soon are not durations, -5m is
  // negative and 0 is accepted, which gives four refusals of one kind and one of the other. A
  // comma serves as decimal sign, so 120,50 becomes 120.5, but 1,2,3 is no number. IBANs lose only
  // the blanks around them; inner spacing and lower case stay as typed. After refused repository
  // lists, the file holds the list from the last attempt.
  const SwissCase cases[] = {
      {"an IBAN without blanks, kept as typed",
       {.iban = "  CH9300762011623852957 \n"},
       plain,
       R"("iban":"CH9300762011623852957")"},
      {"an IBAN in lower case with odd spacing",
       {.iban = "ch93 00762011 6238 52957\n"},
       plain,
       R"("iban":"ch93 00762011 6238 52957")"},
      {"German and over-long IBANs, refused by the payment-data rules",
       {.iban = "DE89 3704 0044 0532 0130 00\nCH93 0076 2011 6238 5295 71\n\n"
                "CH93 0076 2011 6238 5295 7\n"},
       questions("",
                 "not a valid IBAN: a QR bill needs an account in CH or LI, not DE\n"
                 "not a valid IBAN: a CH IBAN has 21 characters, not 22\n"
                 "not a valid IBAN: empty\n",
                 "", ""),
       R"("iban":"CH93 0076 2011 6238 5295 7")"},
      {"repositories on separate lines",
       {.repos = "acme/website\n  acme/api \n;\n"},
       plain,
       R"({"Repos":["acme/website","acme/api"],)"},
      {"repositories without an owner, asked again by name",
       {.repos = "acme/website, acme;\nacme/web/site;\n/api;\nacme/website,\nacme/api;\n"},
       questions("\"acme\" is not owner/name: write each repository as its owner, a slash and "
                 "its name, such as acme/website\n"
                 "\"acme/web/site\" is not owner/name: write each repository as its owner, a "
                 "slash and its name, such as acme/website\n"
                 "\"/api\" is not owner/name: write each repository as its owner, a slash and "
                 "its name, such as acme/website\n",
                 "", "", ""),
       R"({"Repos":["acme/website","acme/api"],)"},
      {"minimum duration as info blocks write it",
       {.minimum = "1h 30min\n"},
       plain,
       R"("DurationThreshold":5400000000000,)"},
      {"minimum duration in minutes",
       {.minimum = "15min\n"},
       plain,
       R"("DurationThreshold":900000000000,)"},
      {"minimum durations refused",
       {.minimum = "\n15\n1h30\nsoon\n-5m\n0\n"},
       questions("", "",
                 kDurationRefused + kDurationRefused + kDurationRefused + kDurationRefused +
                     "your number must be bigger than 0\n",
                 ""),
       R"("DurationThreshold":0,)"},
      {"hourly rate with a decimal comma", {.rate = "120,50\n"}, plain, R"("HourlyRate":120.5})"},
      {"hourly rates refused",
       {.rate = "1,2,3\n-1\n87,5\n"},
       questions("", "", "", "please enter a number\nyour number must be bigger than 0\n"),
       R"("HourlyRate":87.5})"},
      {"no house number for the creditor", {.number = "\n"}, plain, R"("number":"",)"},
      {"no house number for the debtor either",
       {.debtor = "\nKunde AG\nBen Kunde\nCH\nBern\n3000\nMarktgasse\n\n\n"},
       kReposQuestion + creditor + number + iban + kDebtorQuestion + kDebtorQuestions + kMinimum +
           kPrice,
       R"("Address":{"street":"Marktgasse","number":"","zipCode":"3000")"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Answers& a = c.answers;
    // The answers must follow the order of the questions. The fixed part covers the creditor's
    // name, contact, country, city, postcode and street; the debtor field carries the yes or no
    // and, after a yes, the eight debtor answers too.
    const std::string input = a.repos +
                              "Muster & Co\nAnna Muster\nCH\nZürich\n8001\n"
                              "Bahnhofstrasse\n" +
                              a.number + a.iban + a.debtor + a.minimum + a.rate;
    Launch launch{.argv = {kBinary, "request", "out.json"},
                  .input = input,
                  .env = {},
                  .unset = {},
                  .cwd = dir.path()};
    const auto outcome = RunProcess(launch);
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    const std::string file = ReadFile(dir.path() + "/out.json");
    // Only the fragment a case is about is compared; the exact text of a whole file is left to the
    // first test.
    EXPECT_THAT(file, testing::HasSubstr(c.json)) << c.name;
    // Still one line of JSON.
    EXPECT_EQ(file.find('\n'), file.size() - 1) << c.name;
  }
}

}  // namespace
