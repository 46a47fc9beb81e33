#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.hpp"

namespace {

using testing::MatchesRegex;
using testing_support::Launch;
using testing_support::RunProcess;
using testing_support::TempDir;

const std::string kBinary = HOURBOOK_BINARY;
const std::string kUsage = "Usage of " + kBinary +
                           ":\n  -email\n    \tsend invoice by email\n"
                           "  -o string\n    \toutput file\n";
// The fatal log line: local date and time, a blank, the message.
const std::string kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ";

constexpr const char* kRequest =
    R"({"Repos":["acme/website"],"Creditor":{"name":"C","Address":{"street":"","number":"",)"
    R"("zipCode":"","place":"","country":""},"contact":""},"Debtor":null,"MailTo":"",)"
    R"("DurationThreshold":0,"HourlyRate":120})";

struct Case {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // a regular expression when it begins with ^
};

TEST(CommandLineTest, DispatchOptionsAndRequestFile) {
  TempDir dir;
  dir.Write("empty.json", "");
  dir.Write("text-duration.json", R"({"DurationThreshold":"1h"})");
  dir.Write("spanish.json", R"({"Language":"es"})");
  dir.Write("valid.json", kRequest);
  std::filesystem::create_directory(dir.path() + "/folder.json");

  const Case cases[] = {
      {{}, 0, "", ""},
      {{"Create", "x"}, 0, "cmd not found\n", ""},
      {{"creat"}, 0, "cmd not found\n", ""},
      {{"create", "-h"}, 0, "", kUsage},
      {{"create", "--help", "valid.json"}, 0, "", kUsage},
      {{"create", "-x"}, 2, "", "flag provided but not defined: -x\n" + kUsage},
      {{"create", "--x", "valid.json"}, 2, "", "flag provided but not defined: -x\n" + kUsage},
      {{"create", "-o"}, 2, "", "flag needs an argument: -o\n" + kUsage},
      {{"create", "---email"}, 2, "", "bad flag syntax: ---email\n" + kUsage},
      {{"create", "-email=no", "valid.json"},
       2,
       "",
       "invalid boolean value \"no\" for -email: parse error\n" + kUsage},
      {{"create"}, 1, "please specify request file\n", ""},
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
      {{"request"}, 0, "please specify output file\n", ""},
  };
  for (const auto& c : cases) {
    Launch launch;
    launch.argv = {kBinary};
    launch.cwd = dir.path();
    launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
    const auto outcome = RunProcess(launch);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, c.status) << line;
    EXPECT_EQ(outcome.out, c.out) << line;
    if (c.err.starts_with("^")) {
      EXPECT_THAT(outcome.err, MatchesRegex(c.err)) << line;
    } else {
      EXPECT_EQ(outcome.err, c.err) << line;
    }
  }
}

}  // namespace
