/*
 * Runs the prompts over in-memory streams and compares the returned value, the complete output and
 * the error at the end of the input. Most prompts are tested through tables of Case, which Expect
 * plays one by one, each with a Console of its own. Inputs hold the rejected answers as well as
 * the accepted one, so a case also shows where reading resumes after a refusal. The number parser
 * and formatter are called directly, and the last test lets several prompts share one Console.
 */
#include "app/ask/ask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "app/ask/duration.hpp"
#include "app/ask/number.hpp"

namespace app::ask {
namespace {

using namespace std::chrono_literals;
using List = std::vector<std::string>;

// One run of a prompt over an in-memory input.
template <class T>
struct Case {
  const char* name;
  // All that is typed during the case; after a rejected answer the prompt reads on from here.
  std::string input;
  std::optional<T> want;  // empty: the input ends before an answer passes
  std::string messages;   // printed after the question
};

// Equality for the tables, in which two NaN values count as the same. A plain == would fail the
// cases that expect NaN, since NaN differs even from itself.
template <class T>
bool Same(const std::optional<T>& a, const std::optional<T>& b) {
  if constexpr (std::is_same_v<T, double>) {
    if (a && b && std::isnan(*a) && std::isnan(*b)) return true;
  }
  return a == b;
}

// Plays each case from the question to the result. The question is passed in as it should appear,
// so for Boolean it includes the suffix that the prompt adds.
template <class T>
void Expect(const std::vector<Case<T>>& cases, const std::string& question,
            const std::function<platform::Result<T>(Console&)>& prompt) {
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    // A new Console for each case keeps input left over from one case out of the next.
    Console console(in, out);
    const auto got = prompt(console);
    // A failed prompt leaves value empty, which matches a case whose want is empty.
    std::optional<T> value;
    if (got) value.emplace(*got);
    EXPECT_TRUE(Same(value, c.want)) << c.name << ": " << testing::PrintToString(value);
    // Comparing the whole output also proves that the question is printed once and not repeated
    // after a bad answer.
    EXPECT_EQ(out.str(), question + "\n" + c.messages) << c.name;
    if (!got) {
      // The error quotes the question as shown, for Boolean with its "(Y/n)" or "(y/N)".
      EXPECT_EQ(got.error().message, "the input ended before \"" + question + "\" was answered")
          << c.name;
    }
  }
}

// Ends with the line end that Say adds, so that messages can be joined as they appear in the
// output.
const std::string kShort1 = "your input is to short. Minimum length is 1\n";

TEST(AskTest, Boolean) {
  const std::vector<Case<bool>> yes = {
      {"empty gives the default", "\n", true, ""},
      {"capital Y", "Y\n", true, ""},
      {"n", "n\n", false, ""},
      {"capital N with blanks", "  N \n", false, ""},
      {"yes is refused", "yes\ny\n", true,
       "your answer must be \"y\" \"n\" or enter for default\n"},
      {"last answer without line end", "n", false, ""},
      {"input ends", "", std::nullopt, ""},
      {"input ends after a bad answer", "maybe\n", std::nullopt,
       "your answer must be \"y\" \"n\" or enter for default\n"},
  };
  Expect<bool>(yes, "Debtor? (Y/n)", [](Console& c) { return Boolean(c, "Debtor?", true); });

  // The same empty answer now gives false, so the value does come from def.
  const std::vector<Case<bool>> no = {{"empty gives the default", "\n", false, ""},
                                      {"y", "y\n", true, ""}};
  Expect<bool>(no, "Debtor? (y/N)", [](Console& c) { return Boolean(c, "Debtor?", false); });
}

TEST(AskTest, String) {
  const std::vector<Case<std::string>> atLeastOne = {
      {"trimmed", "  Anna Muster \t\n", "Anna Muster", ""},
      {"Unicode white space and CR LF", "\u00a0Anna\u3000\r\n", "Anna", ""},
      {"empty and blank answers", "\n   \nAnna\n", "Anna", kShort1 + kShort1},
      {"last answer without line end", "Anna", "Anna", ""},
      {"input ends", "", std::nullopt, ""},
      {"input ends after a bad answer", " \n", std::nullopt, kShort1},
  };
  // A maximum of -1 sets no upper bound. The minimum of 1 applies to the trimmed text, so a line
  // of three blanks is refused like an empty one.
  Expect<std::string>(atLeastOne, "Name", [](Console& c) { return String(c, "Name", 1, -1); });

  // Equal bounds demand an exact length: 21 characters and 5 blanks make 26 bytes. Inner blanks
  // count, because only the ends are trimmed.
  const std::vector<Case<std::string>> iban = {
      {"grouped, 26 bytes", "CH93 0076 2011 6238 5295 7\n", "CH93 0076 2011 6238 5295 7", ""},
      {"without blanks, 21 bytes", "CH9300762011623852957\nCH93 0076 2011 6238 5295 7\n",
       "CH93 0076 2011 6238 5295 7", "your input is to short. Minimum length is 26\n"},
      {"one byte too many", "CH93 0076 2011 6238 5295 70\nCH93 0076 2011 6238 5295 7\n",
       "CH93 0076 2011 6238 5295 7", "your input is to long. Maximum length is 26\n"},
  };
  Expect<std::string>(iban, "IBAN", [](Console& c) { return String(c, "IBAN", 26, 26); });

  // Zürich is 7 bytes: 6 letters, one of them two bytes long.
  const std::vector<Case<std::string>> bytes = {
      {"7 bytes", "Zürich\n", "Zürich", ""},
      {"8 bytes", "Zürichs\nBern\n", "Bern", "your input is to long. Maximum length is 7\n"},
  };
  Expect<std::string>(bytes, "City", [](Console& c) { return String(c, "City", -1, 7); });

  // A minimum of 0 accepts the empty line that a minimum of 1 refuses.
  const std::vector<Case<std::string>> unbounded = {{"empty", "\n", "", ""}};
  Expect<std::string>(unbounded, "Mail", [](Console& c) { return String(c, "Mail", 0, -1); });
}

TEST(AskTest, StringSlice) {
  // Makes a prompt with the given bounds; the inner lambda copies them, as it outlives this call.
  const auto list = [](int min, int max, int smin, int smax) {
    return [=](Console& c) { return StringSlice(c, "Repos", min, max, smin, smax); };
  };
  // A rejected answer ends right at its semicolon and the rest of its line stays in the input. So
  // "acme/a,;acme/b;" is two answers: the first splits into "acme/a" and an empty item at index 1
  // and is refused, the second passes.
  const std::vector<Case<List>> items = {
      {"two items", "acme/a, acme/b;\n", List{"acme/a", "acme/b"}, ""},
      {"over two lines", "acme/a,\nacme/b;\n", List{"acme/a", "acme/b"}, ""},
      {"a line end alone does not end it", "\n\nacme/a\n;", List{"acme/a"}, ""},
      {"trailing comma", "acme/a,;acme/b;\n", List{"acme/b"},
       "your is value at index 1 is to short. Minimum length is 1\n"},
      {"empty answer is one empty item", ";acme/a;", List{"acme/a"},
       "your is value at index 0 is to short. Minimum length is 1\n"},
      {"last answer without semicolon", "acme/a", List{"acme/a"}, ""},
      {"input ends", "", std::nullopt, ""},
      // The line end left behind the semicolon is a last answer: one empty item.
      {"input ends after a bad answer", ",;\n", std::nullopt,
       "your is value at index 1 is to short. Minimum length is 1\n"
       "your is value at index 0 is to short. Minimum length is 1\n"},
  };
  Expect<List>(items, "Repos", list(1, -1, 1, -1));

  // The message shown is that of the last check that failed.
  const std::vector<Case<List>> lastWins = {
      {"too few items", "a;b,c,d;", List{"b", "c", "d"},
       "your input is to short. Minimum length is 3\n"},
      {"too few, then an item too short", "a,;b,c,d;", List{"b", "c", "d"},
       "your is value at index 1 is to short. Minimum length is 1\n"},
  };
  // At least 3 items of at least 1 byte. "a," has two items, which sets the message about the
  // list, and then the empty item at index 1 replaces it.
  Expect<List>(lastWins, "Repos", list(3, -1, 1, -1));
  const std::vector<Case<List>> tooMany = {
      {"too many items", "a,b;c;", List{"c"}, "your input is to long. Maximum length is 1\n"},
      {"too many, then items too long", "abc,abcd;c;", List{"c"},
       "your is value at index 1 is to long. Maximum length is 2\n"},
  };
  // At most 1 item of at most 2 bytes. In "abc,abcd" the count and both items fail, and the
  // message names index 1 because that item is checked last.
  Expect<List>(tooMany, "Repos", list(-1, 1, -1, 2));
}

TEST(AskTest, Entries) {
  // Refuses entries above 3 bytes and names them, as Entries expects of its check.
  const Check<std::string> short3 = [](const std::string& entry) {
    return entry.size() > 3 ? "\"" + entry + "\" is too long" : std::string();
  };
  // In the case "none" the first answer is empty and the second is trimmed to a lone comma, which
  // gives two empty entries. Both are dropped, so each of the two answers gets the message about a
  // missing entry.
  const std::vector<Case<List>> cases = {
      {"commas", " a, b ,c;\n", List{"a", "b", "c"}, ""},
      {"line ends", "a\nb\r\n c\n;", List{"a", "b", "c"}, ""},
      {"both, empty entries dropped", "a,\n,b,;", List{"a", "b"}, ""},
      {"none", ";\n \n,;a;", List{"a"},
       "please enter at least one entry\nplease enter at least one entry\n"},
      {"a bad entry, named", "a,toolong;\nb;", List{"b"}, "\"toolong\" is too long\n"},
      {"input ends", "", std::nullopt, ""},
  };
  Expect<List>(cases, "Repos", [&](Console& c) { return Entries(c, "Repos", short3); });
}

TEST(AskTest, Duration) {
  const std::string kDuration = "please enter a duration such as 15m or 1h 30min\n";
  // An answer has to be readable as a whole: "1h30" is refused for the part without a unit instead
  // of being taken as one hour. "-5m" can be read and fails later, at the lower bound, which is
  // why its message differs.
  const std::vector<Case<platform::Duration>> atLeastZero = {
      {"minutes", "90m\n", 90min, ""},
      {"fraction of an hour", "1.5h\n", 90min, ""},
      {"lone zero", "0\n", 0ns, ""},
      {"as info blocks write it", "1h 30min\n", 90min, ""},
      {"min for m", "15min\n", 15min, ""},
      {"blanks between number and unit", "1 h 30 m\n", 90min, ""},
      {"no unit", "90\n1h\n", 1h, kDuration},
      {"empty", "\n1h\n", 1h, kDuration},
      {"a part without unit", "1h30\n1h\n", 1h, kDuration},
      {"garbage", "soon\n1h\n", 1h, kDuration},
      {"mins is no unit", "5mins\n5m\n", 5min, kDuration},
      {"below zero", "-5m\n15m\n", 15min, "your number must be bigger than 0\n"},
      {"input ends", "", std::nullopt, ""},
  };
  // The maximum of -1ns is negative and so sets no upper bound, while 0ns is a real minimum that 0
  // itself meets.
  Expect<platform::Duration>(atLeastZero, "Minimum",
                             [](Console& c) { return Duration(c, "Minimum", 0ns, -1ns); });

  // Bounds are shown in nanoseconds.
  const std::vector<Case<platform::Duration>> window = {
      {"below", "10m\n15m\n", 15min, "your number must be bigger than 900000000000\n"},
      {"above", "2h\n1h\n", 1h, "your number must be smaller than 3600000000000\n"},
  };
  // Both bounds belong to the allowed range: 15m and 1h pass. 15 minutes are 900 seconds, hence
  // 900000000000 in the message, and one hour is 3600000000000.
  Expect<platform::Duration>(window, "Minimum",
                             [](Console& c) { return Duration(c, "Minimum", 15min, 1h); });
}

TEST(AskTest, Float64) {
  const double inf = std::numeric_limits<double>::infinity();
  // A single comma is read as the decimal point, so "120,50" gives 120.5, but a second comma or a
  // point beside it makes the answer unreadable. NaN gets through because its comparison with a
  // bound is false.
  const std::vector<Case<double>> atLeastZero = {
      {"integer", "120\n", 120, ""},
      {"decimal comma", "120,50\n", 120.5, ""},
      {"two commas", "1,2,5\n12.5\n", 12.5, "please enter a number\n"},
      {"comma and point", "1.000,5\n12.5\n", 12.5, "please enter a number\n"},
      {"below zero", "-3\n0\n", 0, "your number must be bigger than 0\n"},
      {"nan passes the bounds", "NaN\n", std::numeric_limits<double>::quiet_NaN(), ""},
      {"infinity", "+Infinity\n", inf, ""},
      {"too large", "1e400\n1\n", 1, "please enter a number\n"},
      {"hexadecimal", "0x1.8p1\n", 3, ""},
      {"input ends", "", std::nullopt, ""},
  };
  Expect<double>(atLeastZero, "Price", [](Console& c) { return Float64(c, "Price", 0, -1); });

  // Bounds are shown with %g.
  const std::vector<Case<double>> window = {
      {"below", "1\n3\n", 3, "your number must be bigger than 2.5\n"},
      {"above", "2e6\n3\n", 3, "your number must be smaller than 1e+06\n"},
  };
  // The bounds 2.5 and 1e6 leave 3 inside, while 1 and 2e6 fall outside on either side.
  Expect<double>(window, "Price", [](Console& c) { return Float64(c, "Price", 2.5, 1e6); });
}

TEST(AskTest, ParseFloat) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // An empty want means that the text is refused. Too large a number is refused, but one too small
  // for a double becomes 0. Hexadecimal needs its p exponent, a power of two: 0x1p-2 is 1/4, and
  // -0X1.8P1 is -(1.5 * 2) = -3. The sign goes before the 0x, and NaN takes none. "12,5" and " 1"
  // are refused here although the prompts accept such answers, so decimal commas and blanks must
  // be dealt with before ParseFloat.
  const struct {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"1", 1},
      {"+1.5", 1.5},
      {"-.5", -0.5},
      {"5.", 5},
      {"1E+2", 100},
      {"1e-400", 0},
      {"4.9e-324", 4.9e-324},
      {"1e400", {}},
      {"-1e400", {}},
      {"0x1p-2", 0.25},
      {"-0X1.8P1", -3},
      {"0x1", {}},
      {"0x-1p0", {}},
      {"0x1p5000", {}},
      {"inf", inf},
      {"-INF", -inf},
      {"Infinity", inf},
      {"infinit", {}},
      {"nAn", nan},
      {"+nan", {}},
      {"nan(1)", {}},
      {"", {}},
      {".", {}},
      {"1e", {}},
      {"+-1", {}},
      {"1_000", {}},
      {"12,5", {}},
      {" 1", {}},
  };
  // Goes through Same because the case "nAn" expects NaN.
  for (const auto& c : cases) {
    EXPECT_TRUE(Same(ParseFloat(c.text), c.want))
        << c.text << ": " << testing::PrintToString(ParseFloat(c.text));
  }
}

TEST(AskTest, FormatG) {
  // Unlike printf's %g, which keeps six significant digits, the format keeps them all: 123456.7
  // stays as it is and 1234567 becomes 1.234567e+06. The exponent form is expected for 0.00001 but
  // not for 0.0001, and for 1000000 but not for 123456.7.
  const struct {
    double value;
    const char* want;
  } cases[] = {
      {0, "0"},           {2.5, "2.5"},       {1000000, "1e+06"},     {0.00001, "1e-05"},
      {0.0001, "0.0001"}, {100000, "100000"}, {123456.7, "123456.7"}, {1234567, "1.234567e+06"},
      {1e21, "1e+21"}};
  for (const auto& c : cases) EXPECT_EQ(FormatG(c.value), c.want) << c.want;
}

TEST(AskTest, ChecksRunAfterTheBounds) {
  // "x" fails the first check; "y" passes it and fails the second; "z" passes both.
  const Checks<std::string> noX = {
      [](const std::string& v) { return v == "x" ? std::string("not x") : std::string(); },
      [](const std::string& v) { return v == "y" ? std::string("not y") : std::string(); }};
  const std::vector<Case<std::string>> cases = {
      {"each check in turn", "x\ny\nz\n", "z", "not x\nnot y\n"},
      {"bounds first", "\nz\n", "z", kShort1},
  };
  // The empty answer gets the message about the length alone, as WithChecks skips the checks once
  // the prompt's own rule has failed.
  Expect<std::string>(cases, "Name", [&](Console& c) { return String(c, "Name", 1, -1, noX); });
}

// One input serves all prompts: what was typed ahead reaches the next prompt,
// and only the rest of the line behind a list's semicolon is dropped.
TEST(AskTest, PromptsShareTheInput) {
  // The list ends at the semicolon and " dropped" goes with its line end, so the next prompt
  // starts at "Anna". The final 120 has no line end and still counts as an answer.
  std::istringstream in("acme/a; dropped\nAnna\nn\n15m\n120");
  std::ostringstream out;
  Console console(in, out);
  EXPECT_EQ(StringSlice(console, "Repos", 1, -1, 1, -1), List{"acme/a"});
  EXPECT_EQ(String(console, "Name", 1, -1), "Anna");
  EXPECT_EQ(Boolean(console, "Debtor", true), false);
  EXPECT_EQ(Duration(console, "Minimum", 0ns, -1ns), 15min);
  EXPECT_EQ(Float64(console, "Price", 0, -1), 120);
  EXPECT_EQ(out.str(), "Repos\nName\nDebtor (Y/n)\nMinimum\nPrice\n");
  // A minimum of 0 would accept an empty line, but with the input used up there is no answer at
  // all, so the prompt fails.
  EXPECT_FALSE(String(console, "Name", 0, -1));
}

}  // namespace
}  // namespace app::ask
