/*
 * Starts the built program with command lines that end before anything is fetched and compares
 * exit status, standard output and standard error with a table. One temporary folder serves the
 * whole table: it holds the request files, is the working directory and stands in as HOME, so the
 * configuration path in the usage text is known beforehand. Expected texts are compared byte for
 * byte unless they begin with "^", which marks a regular expression. The statuses follow a
 * pattern: 0 for help and version, 2 for a wrong command line, 1 for a request file that cannot be
 * used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.hpp"

namespace {

using testing::MatchesRegex;
using testing_support::Launch;
using testing_support::RunProcess;
using testing_support::TempDir;

// The path comes from the build as a macro. The usage texts below contain it too, because the
// program is started under exactly this name and shows it.
const std::string kBinary = HOURBOOK_BINARY;
// Compared as a whole, so the order of the options, the tabs and the line ends count. A new or
// reworded option has to be changed here as well.
const std::string kCreateUsage =
    "Usage: " + kBinary +
    " create [options] <request-file>\n"
    "  -dry-run\n    \tthe same as -n\n"
    "  -email\n    \tsend invoice by email\n"
    "  -html string\n    \twrite the invoice's HTML document into this file instead of a PDF\n"
    "  -month string\n    \tbill this calendar month, such as 2026-11, instead of the month "
    "before the run\n"
    "  -n\n    \tshow what would be billed, as a table on standard output; converts, writes and "
    "sends nothing\n"
    "  -o string\n    \toutput file\n";
const std::string kRequestUsage = "Usage: " + kBinary + " request <request-file>\n";
// The fatal log line: local date and time, a blank, the message.
const std::string kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

// The adjacent raw strings join into one JSON text. It is a readable request, so a case that names
// valid.json fails for its command line and not for its file.
constexpr const char* kRequest =
    R"({"Repos":["acme/website"],"Creditor":{"name":"C","Address":{"street":"","number":"",)"
    R"("zipCode":"","place":"","country":""},"contact":""},"Debtor":null,"MailTo":"",)"
    R"("DurationThreshold":0,"HourlyRate":120})";

// The program's usage: both commands, the configuration's place, the manual.
std::string ProgramUsage(const std::string& home) {
  // The home folder is a parameter because the text names the configuration file below it; the
  // test passes its temporary folder.
  return "Usage: " + kBinary +
         " <command> [options] <request-file>\n\nCommands:\n"
         "  create [options] <request-file>  makes the PDF invoice of a request file\n"
         "  request <request-file>           asks for the data of an invoice and writes a "
         "request file\n\n"
         "Configuration: " +
         home +
         "/.config/hourbook/config.json\n"
         "(GITEA_URL, GITEA_TOKEN, PDF_HOSTNAME and EMAIL_* override its values)\n\n"
         "\"" +
         kBinary + " <command> -h\" lists the options of a command, \"man hourbook\" tells " +
         "everything.\n";
}

// One command line without the program's name, and what it has to leave behind. An empty out or
// err demands an empty stream.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // a regular expression when it begins with ^
};

// Every command line that ends before anything is fetched: its streams and
// its status. Standard output carries only what was asked for.
TEST(CommandLineTest, DispatchOptionsAndRequestFile) {
  TempDir dir;
  dir.Write("empty.json", "");
  dir.Write("text-duration.json", R"({"DurationThreshold":"1h"})");
  dir.Write("spanish.json", R"({"Language":"es"})");
  dir.Write("valid.json", kRequest);
  // A folder can be opened but not read, so this name gets past the opening and fails at the
  // reading, unlike missing.json.
  std::filesystem::create_directory(dir.path() + "/folder.json");
  const std::string usage = ProgramUsage(dir.path());
  // What stands after the request file is refused with the usage of the command concerned. The
  // case of missing.json followed by -n ends with 2 and not 1: arguments are checked before the
  // file is opened.
  const auto unexpected = [](const std::string& word, const std::string& commandUsage) {
    return "unexpected argument \"" + word + "\" after the request file: options go before it\n" +
           commandUsage;
  };

  // Some cases fix an order of checks: "-month November" with missing.json complains about the
  // month, not the file. Others fix the parsing of options: "--x" is reported as "-x", and after
  // "--" the word "-email" is a file name. The month 9999-01 lies so far ahead that it stays in
  // the future whenever the test runs.
  const Case cases[] = {
      // No command, help and version.
      {{}, 2, "", usage},
      {{"help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"-help"}, 0, usage, ""},
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, "^hourbook 1\\.0\\.0( \\(git [0-9a-f]+\\))?\n$", ""},
      {{"-version"}, 0, "^hourbook 1\\.0\\.0( \\(git [0-9a-f]+\\))?\n$", ""},
      {{"version"}, 0, "^hourbook 1\\.0\\.0( \\(git [0-9a-f]+\\))?\n$", ""},
      // Unknown commands, with a suggestion for a near miss.
      {{"creat"}, 2, "", "unknown command \"creat\"\ndid you mean \"create\"?\n" + usage},
      {{"Create", "x"}, 2, "", "unknown command \"Create\"\ndid you mean \"create\"?\n" + usage},
      {{"reqest"}, 2, "", "unknown command \"reqest\"\ndid you mean \"request\"?\n" + usage},
      {{"-o"}, 2, "", "unknown command \"-o\"\n" + usage},
      {{"invoice"}, 2, "", "unknown command \"invoice\"\n" + usage},
      // The options of the commands.
      {{"create", "-h"}, 0, kCreateUsage, ""},
      {{"create", "--help", "valid.json"}, 0, kCreateUsage, ""},
      {{"request", "-h"}, 0, kRequestUsage, ""},
      {{"request", "--help"}, 0, kRequestUsage, ""},
      {{"create", "-x"}, 2, "", "flag provided but not defined: -x\n" + kCreateUsage},
      {{"create", "--x", "valid.json"},
       2,
       "",
       "flag provided but not defined: -x\n" + kCreateUsage},
      {{"create", "-o"}, 2, "", "flag needs an argument: -o\n" + kCreateUsage},
      {{"create", "---email"}, 2, "", "bad flag syntax: ---email\n" + kCreateUsage},
      {{"create", "-email=no", "valid.json"},
       2,
       "",
       "invalid boolean value \"no\" for -email: parse error\n" + kCreateUsage},
      {{"request", "-email", "out.json"},
       2,
       "",
       "flag provided but not defined: -email\n" + kRequestUsage},
      // Exactly one file, options before it.
      {{"create", "valid.json", "-email"}, 2, "", unexpected("-email", kCreateUsage)},
      {{"create", "valid.json", "-o", "out.pdf"}, 2, "", unexpected("-o", kCreateUsage)},
      {{"create", "valid.json", "extra"}, 2, "", unexpected("extra", kCreateUsage)},
      {{"create", "missing.json", "-n"}, 2, "", unexpected("-n", kCreateUsage)},
      {{"request", "out.json", "-h"}, 2, "", unexpected("-h", kRequestUsage)},
      {{"create"}, 2, "", "please specify request file\n"},
      {{"request"}, 2, "", "please specify output file\n"},
      // Options that go against each other or hold no month.
      {{"create", "-n", "-o", "out.pdf", "valid.json"},
       2,
       "",
       "-n makes no invoice to deliver: leave out -o\n"},
      {{"create", "-dry-run", "-email", "valid.json"},
       2,
       "",
       "-n makes no invoice to deliver: leave out -email\n"},
      {{"create", "-html", "x.html", "-email", "valid.json"},
       2,
       "",
       "-html makes no invoice to deliver: leave out -email\n"},
      {{"create", "-n", "-html", "x.html", "valid.json"},
       2,
       "",
       "-n and -html cannot go together: choose one\n"},
      {{"create", "-month", "2026-13", "valid.json"},
       2,
       "",
       "-month \"2026-13\": not a month: give it as YYYY-MM, such as 2026-11\n"},
      {{"create", "-month", "November", "missing.json"},
       2,
       "",
       "-month \"November\": not a month: give it as YYYY-MM, such as 2026-11\n"},
      {{"create", "-month", "9999-01", "valid.json"},
       2,
       "",
       "-month \"9999-01\": the month has not ended yet: it can be billed from 9999-02-01 on\n"},
      // The request file.
      {{"create", "missing.json"},
       1,
       "",
       "^" + kStamp +
           "can't open file: missing.json open missing.json: No such file or directory\n$"},
      {{"create", "--", "-email"}, 1, "", "^" + kStamp + "can't open file: -email .*\n$"},
      {{"create", "empty.json"}, 1, "", "^" + kStamp + "can't parse file: empty.json .+\n$"},
      {{"create", "folder.json"},
       1,
       "",
       "^" + kStamp + "can't parse file: folder.json read folder.json: Is a directory\n$"},
      {{"create", "text-duration.json"},
       1,
       "",
       "^" + kStamp +
           "can't parse file: text-duration.json DurationThreshold holds a string where an "
           "integer belongs\n$"},
      {{"create", "spanish.json"},
       1,
       "",
       "^" + kStamp +
           "can't parse file: spanish.json Language: not one of de, fr, it or en: \"es\"\n$"},
  };
  for (const auto& c : cases) {
    Launch launch;
    launch.argv = {kBinary};
    launch.cwd = dir.path();
    launch.env = {{"HOME", dir.path()}};
    // A value inherited from the caller's environment would take the place of HOME/.config, and
    // the path in the usage text would no longer match.
    launch.unset = {"XDG_CONFIG_HOME"};
    launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
    const auto outcome = RunProcess(launch);
    // The arguments in readable form, added to each expectation since the cases have no names.
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, c.status) << line;
    // MatchesRegex has to match the whole text, so the anchors add nothing to the match; the "^"
    // serves as the mark. Usage texts hold brackets and parentheses and are therefore compared
    // literally.
    if (c.out.starts_with("^")) {
      EXPECT_THAT(outcome.out, MatchesRegex(c.out)) << line;
    } else {
      EXPECT_EQ(outcome.out, c.out) << line;
    }
    if (c.err.starts_with("^")) {
      EXPECT_THAT(outcome.err, MatchesRegex(c.err)) << line;
    } else {
      EXPECT_EQ(outcome.err, c.err) << line;
    }
  }
}

}  // namespace
