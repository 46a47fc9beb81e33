/*
 * Runs a FlagSet over whole command lines and compares the filled options, the leftover words or
 * the error text with a table of expected outcomes. The options struct carries a static table that
 * ties its fields to flag names, and RegisterOptions must bind them before Parse can fill them.
 * Each row gets a fresh options object and set, so no value carries over to the next. Two further
 * tests pin the exact usage text and the names that registration turns down.
 */
#include "platform/flags.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

struct Options {
  bool Email = false;
  std::string Output;
  // The member's type decides how a flag reads its words: the bool behind -email needs no value,
  // while the string behind -o takes the next word.
  static constexpr std::array<OptionField<Options>, 2> kOptions{{
      {.name = "email", .help = "send invoice by email", .member = &Options::Email},
      {.name = "o", .help = "output file", .member = &Options::Output},
  }};
};

struct Case {
  std::vector<std::string> words;
  bool email;
  std::string output;
  std::vector<std::string> positional;
  // Empty means the parse must succeed. In a row with a failure only the error is compared, so its
  // email, output and positional are not looked at.
  std::string failure;  // "help" for a help request
};

TEST(FlagsTest, ParsesCommandLines) {
  // Flags end at the first plain word, at a lone "-", which is kept, or at "--", which is dropped.
  // -o takes the next word whatever it looks like: "-o -email req.json" gives the output "-email"
  // and leaves email false. A repeated flag keeps its last value, and a boolean reads a value only
  // after "=", so "-email false" is true with "false" left over.
  const Case cases[] = {
      {{}, false, "", {}, ""},
      {{"req.json"}, false, "", {"req.json"}, ""},
      {{"-email", "-o", "out.pdf", "req.json"}, true, "out.pdf", {"req.json"}, ""},
      {{"--email", "--o=out.pdf", "req.json"}, true, "out.pdf", {"req.json"}, ""},
      {{"req.json", "-email"}, false, "", {"req.json", "-email"}, ""},
      {{"-o", "-email", "req.json"}, false, "-email", {"req.json"}, ""},
      {{"-o=", "x"}, false, "", {"x"}, ""},
      {{"-o", "a", "-o", "b"}, false, "b", {}, ""},
      {{"-email=false", "-email=T"}, true, "", {}, ""},
      {{"-email", "false"}, true, "", {"false"}, ""},
      {{"--", "-email"}, false, "", {"-email"}, ""},
      {{"-", "-email"}, false, "", {"-", "-email"}, ""},
      {{"-email=no", "req.json"},
       false,
       "",
       {},
       "invalid boolean value \"no\" for -email: parse error"},
      {{"-email="}, false, "", {}, "invalid boolean value \"\" for -email: parse error"},
      {{"-email=\a\b\f\v"},
       false,
       "",
       {},
       R"(invalid boolean value "\a\b\f\v" for -email: parse error)"},
      {{"-email=\xff"}, false, "", {}, R"(invalid boolean value "\xff" for -email: parse error)"},
      {{"-email=ja\u00a0Zürich"},
       false,
       "",
       {},
       R"(invalid boolean value "ja\u00a0Zürich" for -email: parse error)"},
      {{"-x"}, false, "", {}, "flag provided but not defined: -x"},
      {{"--x=1"}, false, "", {}, "flag provided but not defined: -x"},
      {{"-o"}, false, "", {}, "flag needs an argument: -o"},
      {{"---email"}, false, "", {}, "bad flag syntax: ---email"},
      {{"-=x"}, false, "", {}, "bad flag syntax: -=x"},
      {{"-h"}, false, "", {}, "help"},
      {{"--help", "-x"}, false, "", {}, "help"},
  };
  for (const auto& c : cases) {
    const std::string line = fmt::format("{}", fmt::join(c.words, " "));
    Options options;
    FlagSet set("hourbook");
    ASSERT_TRUE(RegisterOptions(set, options, Options::kOptions));
    auto positional = set.Parse(c.words);
    if (!c.failure.empty()) {
      ASSERT_FALSE(positional) << line;
      // A help request also comes back as an error, so it is compared by its help member and the
      // row does not depend on any message.
      EXPECT_EQ(positional.error().help ? "help" : positional.error().message, c.failure) << line;
      continue;
    }
    ASSERT_TRUE(positional) << line << ": " << positional.error().message;
    EXPECT_EQ(*positional, c.positional) << line;
    EXPECT_EQ(options.Email, c.email) << line;
    EXPECT_EQ(options.Output, c.output) << line;
  }
}

TEST(FlagsTest, UsageListsOptionsAlphabeticallyWithNonZeroDefaults) {
  Options options;
  FlagSet set("./bin/hourbook");
  ASSERT_TRUE(RegisterOptions(set, options, Options::kOptions));
  EXPECT_EQ(set.Usage(),
            "Usage of ./bin/hourbook:\n"
            "  -email\n    \tsend invoice by email\n"
            "  -o string\n    \toutput file\n");

  bool verbose = true;
  std::string name = "x";
  FlagSet other("p");
  // Registered before "b" but expected after it, which shows that usage sorts by name and not by
  // order of registration.
  ASSERT_TRUE(other.String(name, "name", "the name"));
  ASSERT_TRUE(other.Bool(verbose, "b", "two\nlines"));
  EXPECT_EQ(other.Usage(),
            "Usage of p:\n"
            "  -b\n    \ttwo\n    \tlines (default true)\n"
            "  -name string\n    \tthe name (default \"x\")\n");

  other.SetSynopsis("create [options] <file>");
  EXPECT_THAT(other.Usage(), testing::StartsWith("Usage: p create [options] <file>\n  -b\n"));
}

TEST(FlagsTest, RefusesDuplicateAndMalformedNames) {
  bool a = false, b = false;
  FlagSet set("p");
  ASSERT_TRUE(set.Bool(a, "a", ""));
  // The variable b only serves calls that must be refused: a name already taken, one with a
  // leading dash, and one holding the "=" that would separate name and value.
  EXPECT_FALSE(set.Bool(b, "a", ""));
  EXPECT_FALSE(set.Bool(b, "-b", ""));
  EXPECT_FALSE(set.Bool(b, "b=c", ""));
}

}  // namespace
}  // namespace platform
