/*
 * Checks the JSON writing and reading functions against tables of inputs with exact expected
 * output or error messages. The reading tests enter in one of two ways: ReadFirstJSON pulls text
 * from a Reader, finds where the first value ends and decodes only that, while ParseJSON requires
 * the whole text to be one value. Both pass a JsonValue to a callback, where ForEachMember,
 * MatchMember and the typed readers take it apart. Values are decoded while the callback runs, so
 * results have to be copied out there. The last test compares processor time instead of results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"
#include "tests/support/cputime.hpp"

namespace platform {
namespace {

TEST(JsonWriteTest, Strings) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The NUL case passes an explicit length because construction from a plain literal would stop at
  // the NUL. The literal after \xff is split because b is a hex digit and would otherwise be read
  // as part of the escape.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"Müller & Söhne <AG>", R"("Müller \u0026 Söhne \u003cAG\u003e")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0", 4), R"("nul\u0000")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},            // truncated sequence
      {"\xc0\xaf", R"("\ufffd\ufffd")"},            // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // surrogate
      {"\xef\xbf\xbd\xf0\x9f\x98\x80", "\"\xef\xbf\xbd\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJSONString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// Pins the shortest digits that read back as the same double, and the switch between notations:
// 1e-6 is still written out as 0.000001 but 1e-7 is not, and 9.999999999999999e20 is still plain
// while 1e21 becomes 1e+21. Plain notation pads with zeros, so the 17 digits of
// 1.2345678901234567e20 are followed by four zeros. Negative zero keeps its sign.
TEST(JsonWriteTest, Numbers) {
  struct Case {
    double in;
    std::string out;
  };
  const Case cases[] = {
      {120, "120"},
      {87.5, "87.5"},
      {0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {-1e21, "-1e+21"},
      {1e100, "1e+100"},
      {0.15000000000000002, "0.15000000000000002"},
      {123456789.125, "123456789.125"},
      {1.2345678901234567e20, "123456789012345670000"},
      {9.999999999999999e20, "999999999999999900000"},
      {-2.5e-6, "-0.0000025"},
      {123.456, "123.456"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(AppendJSONNumber(out, c.in));
    EXPECT_EQ(out, c.out);
  }
}

// JSON has no spelling for NaN or infinity, so one such number voids the whole document, including
// the member "a" written before it. The chain may go on after the failure, which lets callers
// check ok() once at the end.
TEST(JsonWriteTest, NonFiniteNumberWritesNothing) {
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    JsonWriter w;
    w.BeginObject().Key("a").String("x").Key("rate").Number(v).EndObject();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.text(), "");
  }
}

// The writer places commas and colons itself, from state kept in w, so a document may be built
// over several statements, as here.
TEST(JsonWriteTest, CompactContainers) {
  JsonWriter w;
  w.BeginObject().Key("a").BeginArray().String("x").String("y").EndArray();
  w.Key("b").BeginObject().EndObject().Key("c").Null().Key("d").Integer(-5).EndObject();
  EXPECT_EQ(w.text(), R"({"a":["x","y"],"b":{},"c":null,"d":-5})");
}

// Reads the first value of text with read.
Result<void> ReadFirst(std::string text, const JsonRead& read) {
  StringReader in(std::move(text));
  // read runs only after the end of the first value has been found, so a grammar fault inside that
  // value is returned without read being called.
  return ReadFirstJSON(in, read);
}

// Accepts a value without reading it, which leaves the outcome to the checks that the parsing
// functions make themselves.
Result<void> Ignore(JsonValue&) { return {}; }

// A table row with nothing but a key, which is enough for MatchMember to pick from.
struct Field {
  std::string_view key;
};

// "NAME" equals both "Name" and "name" when folded and goes to the earlier row; "name" goes to its
// exact row although "Name" stands before it. Repeated keys are each visited, in document order,
// and an escaped key is unescaped before it is matched.
TEST(JsonBindTest, MembersInOrderExactKeyFirstThenFolded) {
  constexpr std::array<Field, 3> fields{{{"Name"}, {"name"}, {"ZIPCode"}}};
  std::vector<std::pair<std::string, std::string>> seen;
  auto read = ReadFirst(
      "{\"NAME\":\"folded\",\"name\":\"exact\",\"zipcode\":\"8000\",\"zipCode\":\"8001\","
      "\"zipCode\":\"8002\",\"other\":{\"x\":[1]},\"n\\u0061me\":\"escaped\"} trailing \xff "
      "garbage",
      [&](JsonValue& object) {
        return ForEachMember(object, "the file",
                             [&](std::string_view key, JsonValue& v) -> Result<void> {
                               const Field* field = MatchMember<Field>(fields, key);
                               // Success without touching v skips the member, here the nested
                               // object under "other".
                               if (field == nullptr) return {};
                               std::string text;
                               HB_TRY(ReadText(v, text, field->key));
                               // Records the table's spelling, which shows the row that matched.
                               // The key argument points into memory of the running parse and must
                               // not be kept beyond it.
                               seen.emplace_back(field->key, text);
                               return {};
                             });
      });
  ASSERT_TRUE(read) << read.error().message;
  const std::vector<std::pair<std::string, std::string>> want = {
      {"Name", "folded"},  {"name", "exact"},   {"ZIPCode", "8000"},
      {"ZIPCode", "8001"}, {"ZIPCode", "8002"}, {"name", "escaped"}};
  EXPECT_EQ(seen, want);
}

// Folding maps to upper case and then to lower case. Both steps count: the long s reaches s only
// by way of S, and the Kelvin sign reaches k in the lowering step. Invalid bytes turn into
// distinct negative numbers, 0xff into -256 and 0xfe into -255, so they equal no character and not
// each other. Both strings must also be used up together, which is why "keys" differs from "key".
TEST(JsonBindTest, FoldsBeyondAscii) {
  EXPECT_TRUE(EqualFold("Straße", "STRAßE"));
  EXPECT_TRUE(EqualFold("\u212Aey", "key"));    // Kelvin sign folds to k
  EXPECT_TRUE(EqualFold("\u017Fign", "SIGN"));  // long s folds to s
  EXPECT_FALSE(EqualFold("keys", "key"));
  EXPECT_FALSE(EqualFold("Müller", "Muller"));
  EXPECT_FALSE(EqualFold("a\xff", "a\xfe"));
}

TEST(JsonBindTest, TypedReaders) {
  // The defaults are neither zero nor empty, so a null that leaves a member alone can be told from
  // one that clears it.
  struct Record {
    std::string text = "kept";
    int64_t integer = 7;
    double number = 1;
    std::vector<std::string> list = {"kept"};
  };
  // One ReadMember template serves all four member types; the key of a row is also the field name
  // in the error messages below.
  constexpr std::array<JsonMember<Record>, 4> members{{
      {"t", ReadMember<&Record::text>},
      {"i", ReadMember<&Record::integer>},
      {"n", ReadMember<&Record::number>},
      {"l", ReadMember<&Record::list>},
  }};
  // Starts from a fresh Record each time, so no case sees values from an earlier one, and a failed
  // read hands back only its error.
  const auto read = [&](const std::string& text) -> Result<Record> {
    Record r;
    HB_TRY(ParseJSON(text, [&](JsonValue& v) { return ReadObject(v, r, members, "the file"); }));
    return r;
  };

  const Record kept = read(R"({"t":null,"i":null,"n":null,"l":null})").value();
  EXPECT_EQ(kept.text, "kept");
  EXPECT_EQ(kept.integer, 7);
  EXPECT_EQ(kept.number, 1);
  EXPECT_EQ(kept.list, std::vector<std::string>{"kept"});
  // A null in place of the whole object acts like an object without members.
  EXPECT_EQ(read("null").value().text, "kept");

  const Record set = read(R"({"t":"a\u0026\n","i":5400000000000,"n":87.5,"l":["x",null]})").value();
  EXPECT_EQ(set.text, "a&\n");
  EXPECT_EQ(set.integer, 5400000000000);
  EXPECT_EQ(set.number, 87.5);
  // ReadTextList adds an empty string before it reads an entry, and a null leaves that string as
  // it is, so the list keeps its length.
  EXPECT_EQ(set.list, (std::vector<std::string>{"x", ""}));
  // The lowest int64_t must still fit. The 30-digit n is beyond any 64-bit integer but is fine for
  // a double, and it has to be accepted for the read to yield a record.
  EXPECT_EQ(read(R"({"i":-9223372036854775808,"n":123456789012345678901234567890})")->integer,
            INT64_MIN);
  // Three bytes, three replacements: \xff, then \xe2 and \x82 of a cut-off sequence. Decode first
  // tries the text as it stands and decodes a repaired copy only after a UTF-8 error.
  EXPECT_EQ(read("{\"t\":\"a\xff\xe2\x82\"}")->text, "a\ufffd\ufffd\ufffd");

  struct Case {
    const char* text;
    const char* error;
  };
  // An integer is judged by how it is written: 1e3 is refused although its value is whole. The two
  // range cases lie one past either end of int64_t. Faults inside a list name the entry, and a
  // wrong outermost value is named by the text given to ReadObject.
  const Case cases[] = {
      {R"({"i":"1h"})", "i holds a string where an integer belongs"},
      {R"({"i":1.5})", "i holds a number with a fraction or exponent where an integer belongs"},
      {R"({"i":1e3})", "i holds a number with a fraction or exponent where an integer belongs"},
      {R"({"i":9223372036854775808})", "i holds a number beyond the range of an integer"},
      {R"({"i":-9223372036854775809})", "i holds a number beyond the range of an integer"},
      {R"({"n":"120"})", "n holds a string where a number belongs"},
      {R"({"n":1e400})", "n holds a number beyond the range of a floating-point number"},
      {R"({"t":5})", "t holds a number where a string belongs"},
      {R"({"t":true})", "t holds a boolean where a string belongs"},
      {R"({"l":"a"})", "l holds a string where an array belongs"},
      {R"({"l":["a",1]})", "an entry of l holds a number where a string belongs"},
      {R"([])", "the file holds an array where an object belongs"},
  };
  for (const auto& c : cases) {
    const auto r = read(c.text);
    // Has to stop the test on failure, because error() may be used only on a failed result.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST(JsonBindTest, ReadFirstJSONReadsOnlyTheFirstValue) {
  struct Case {
    std::string text;
    std::string error;  // empty: read
  };
  // Blank input gives "EOF", a value cut short "unexpected EOF". A number ends at the byte after
  // it, so "01" reads as 0 and the 1 is never examined. "not json" is taken for null after its n,
  // hence the message about 'u'. A skipped 1e400 passes because only its grammar is checked. Depth
  // 1024 is allowed and 1025 refused; the 100000 open brackets fail at the 1025th, long before the
  // missing end could matter.
  const Case cases[] = {
      {"", "EOF"},
      {" \n\t ", "EOF"},
      {"{", "unexpected EOF"},
      {R"({"a":"})", "unexpected EOF"},
      {"[1,[2]", "unexpected EOF"},
      {"{} {", ""},
      {"{}\xff\xfe not json", ""},
      {"{\"a\xff\":\"\xc3\"}", ""},
      {"[1,2]]]", ""},
      {R"("a}b" x)", ""},
      {"12", ""},
      {"12 x", ""},
      {"null,", ""},
      {"01", ""},
      {"truex", ""},
      {R"({"skipped":[1e400,123456789012345678901234567890,-0.0e-999,"\u00e9"]})", ""},
      {"-", "unexpected EOF"},
      {"1.", "unexpected EOF"},
      {"not json", "invalid character 'o' in literal null (expecting 'u')"},
      {"<html>", "invalid character '<' looking for beginning of value"},
      {R"({"a":})", "invalid character '}' looking for beginning of value"},
      {R"({"a":[1 2]})", "invalid character '2' after array element"},
      {R"({"a":1 "b":2})", "invalid character '\"' after object key:value pair"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a":tru})", "invalid character '}' in literal true (expecting 'e')"},
      {"{]", "invalid character ']' looking for beginning of object key string"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"{\"a\":\"\x01\"}", "invalid character '\\x01' in string literal"},
      {R"(["\q"])", "invalid character 'q' in string escape code"},
      {R"(["\u12g4"])", "invalid character 'g' in \\u hexadecimal character escape"},
      {"[-x]", "invalid character 'x' in numeric literal"},
      {"[1.x]", "invalid character 'x' after decimal point in numeric literal"},
      {"[1ex]", "invalid character 'x' in exponent of numeric literal"},
      {"\xff", "invalid character 'ÿ' looking for beginning of value"},
      {std::string(100000, '['), "invalid JSON: nested deeper than 1024 levels"},
      {std::string(1024, '[') + std::string(1024, ']'), ""},
      {std::string(1025, '[') + std::string(1025, ']'), "invalid JSON: nested deeper"},
  };
  for (const auto& c : cases) {
    const auto read = ReadFirst(c.text, Ignore);
    // Some inputs are 100000 bytes long, too much for a failure message.
    const std::string shown = c.text.substr(0, 40);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << shown << ": " << read.error().message;
    } else {
      ASSERT_FALSE(read) << shown;
      // Compares only the beginning, since the last case gives just part of its message.
      EXPECT_TRUE(read.error().message.starts_with(c.error))
          << shown << ": " << read.error().message;
    }
  }
}

TEST(JsonBindTest, ReadFirstJSONPassesReadErrorsOn) {
  // A directory can be opened, but reading from it fails, so the error arises inside ReadFirstJSON
  // and not in Open.
  auto dir = FileReader::Open(HOURBOOK_SOURCE_DIR);
  ASSERT_TRUE(dir) << dir.error().message;
  auto reader = std::move(*dir);
  const auto read = ReadFirstJSON(reader, Ignore);
  ASSERT_FALSE(read);
  // The reader's message must arrive unchanged, neither reworded as a JSON fault nor taken for the
  // end of input.
  EXPECT_EQ(read.error().message, std::string("read ") + HOURBOOK_SOURCE_DIR + ": Is a directory");
  EXPECT_EQ(FileReader::Open("/nonexistent/x.json").error().message,
            "open /nonexistent/x.json: No such file or directory");
}

// A fault of the grammar is placed by line and column; other faults have no place.
TEST(JsonBindTest, ReadFirstJSONPlacesGrammarFaults) {
  struct Case {
    std::string text;
    std::optional<TextPlace> place;
  };
  // In the first case the third line has two blanks, "b" in columns 3 to 5, the colon in 6, a
  // blank in 7 and x in 8. The ä takes two columns because it is two bytes. Empty input has no
  // place, as no value has begun.
  const Case cases[] = {
      {"{\n  \"a\": 1,\n  \"b\": x\n}", TextPlace{3, 8}},
      {"<html>", TextPlace{1, 1}},
      {"{\"ä\":]", TextPlace{1, 7}},     // columns count bytes
      {"{\n\"a\":\n", TextPlace{3, 1}},  // the end inside the value
      {"", std::nullopt},
      {"{\"a\":1}", std::nullopt},
  };
  for (const auto& c : cases) {
    StringReader in(c.text);
    // Must start empty for each case: ReadFirstJSON sets the place on a fault but never clears it.
    std::optional<TextPlace> place;
    (void)ReadFirstJSON(in, Ignore, place);
    EXPECT_EQ(place, c.place) << c.text;
  }
}

TEST(JsonBindTest, ParseJSONTakesOneWholeValue) {
  std::string version;
  ASSERT_TRUE(ParseJSON(R"({"version":"1.21.4"})", [&](JsonValue& v) {
    return ForEachMember(v, "the answer", [&](std::string_view, JsonValue& m) {
      return ReadText(m, version, "version");
    });
  }));
  EXPECT_EQ(version, "1.21.4");
  // The text is decoded inside added brackets, and these cases make sure that this doesn't let
  // extra input through: "1,2" turns into an array of two values, "{}]" leaves a bracket over, and
  // an empty text gives an array with no value.
  for (const std::string text : {"<html>", "", "  ", "{} {}", "{}]", "1,2", "[1", "{\"a\":\"x"}) {
    EXPECT_FALSE(ParseJSON(text, Ignore)) << "[" << text << "]";
  }
  // Deep nesting is refused or skipped without descending into it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The null visitor is never called, because an array is refused before members are visited.
  EXPECT_FALSE(ParseJSON(deep, [](JsonValue& v) { return ForEachMember(v, "x", nullptr); }));
  // The limit of 1024 levels comes from the scan in ReadFirstJSON, which ParseJSON does not run,
  // so a skipped member may nest deeper.
  EXPECT_TRUE(ParseJSON("{\"skipped\":" + deep + "}", [](JsonValue& v) {
    return ForEachMember(v, "x", [](auto, auto&) { return Result<void>{}; });
  }));
}

// Processor seconds of this thread for the fastest of a few runs of f, so
// that other work on the machine counts for little.
template <class F>
double Fastest(F f) {
  const auto now = testing_support::ThreadSeconds;
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const double start = now();
    f();
    best = std::min(best, now() - start);
  }
  return best;
}

// Guards against cost that grows with the square of the depth. Ten times the depth may take up to
// 15 times as long, where quadratic cost would take about 100 times, and the deep texts must also
// stay within five times the cost of a flat text.
TEST(JsonBindTest, NestingCostsNoMoreThanItsSize) {
  // Reads an object, skipping every member, as the readers skip unknown keys.
  const auto skip = [](JsonValue& v) {
    return ForEachMember(v, "x", [](std::string_view, JsonValue&) { return Result<void>{}; });
  };
  // Flat input of about n bytes as the yardstick; the final 1 avoids a trailing comma.
  const auto benign = [](size_t n) {
    std::string text = R"({"a":[)";
    while (text.size() < n) text += "1,";
    return text + "1]}";
  };
  struct Case {
    const char* name;
    std::string (*make)(size_t n);
    bool first_value;  // read as a file rather than as a whole answer
  };
  // Here n is the depth, not the size: arrays take about 2n bytes and objects about 6n, five to
  // open each and one to close it. The two file cases are refused at level 1025, so the rest of
  // their text should add little.
  const Case cases[] = {
      {"arrays in a skipped member",
       [](size_t n) { return R"({"a":)" + std::string(n, '[') + std::string(n, ']') + "}"; },
       false},
      {"objects in a skipped member",
       [](size_t n) {
         std::string text = "{";
         for (size_t i = 0; i < n; ++i) text += R"("a":{)";
         return text + "}" + std::string(n, '}');
       },
       false},
      {"arrays in a file", [](size_t n) { return std::string(n, '[') + std::string(n, ']'); },
       true},
      {"arrays in a file, never closed", [](size_t n) { return std::string(n, '['); }, true},
  };
  const auto time = [&](const std::string& text, bool first_value) {
    // Results are dropped because the file cases end in an error by design and only the cost
    // counts.
    return Fastest([&] {
      if (first_value) {
        (void)ReadFirst(text, skip);
      } else {
        (void)ParseJSON(text, skip);
      }
    });
  };
  const double benign_large = time(benign(500000), false);
  for (const auto& c : cases) {
    const std::string small_text = c.make(20000);
    const std::string large_text = c.make(200000);
    // A cost that grows too fast fails every time; a slow run is measured again.
    double small = 0;
    // The huge start value makes the loop condition true at first, so at least one measurement is
    // taken.
    double large = 1e9;
    for (int attempt = 0;
         attempt < 5 && (large >= 15 * small + 1e-4 || large >= 5 * benign_large + 1e-4);
         ++attempt) {
      // small is measured anew in each attempt while large keeps its minimum, so one slow run of
      // the large text cannot fail the test.
      small = time(small_text, c.first_value);
      large = std::min(large, time(large_text, c.first_value));
    }
    // The added 1e-4 seconds keeps very short timings from failing on clock noise. With small at 1
    // ms the limit is 15.1 ms: linear growth gives about 10 ms and quadratic about 100 ms.
    EXPECT_LT(large, 15 * small + 1e-4) << c.name;
    EXPECT_LT(large, 5 * benign_large + 1e-4) << c.name;
  }
}

}  // namespace
}  // namespace platform
