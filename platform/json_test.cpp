#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"

namespace platform {
namespace {

TEST(JsonWriteTest, Strings) {
  struct Case {
    std::string in;
    std::string out;
  };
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
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(AppendJSONNumber(out, c.in));
    EXPECT_EQ(out, c.out);
  }
}

TEST(JsonWriteTest, NonFiniteNumberWritesNothing) {
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    JsonWriter w;
    w.BeginObject().Key("a").String("x").Key("rate").Number(v).EndObject();
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.text(), "");
  }
}

TEST(JsonWriteTest, CompactContainers) {
  JsonWriter w;
  w.BeginObject().Key("a").BeginArray().String("x").String("y").EndArray();
  w.Key("b").BeginObject().EndObject().Key("c").Null().Key("d").Integer(-5).EndObject();
  EXPECT_EQ(w.text(), R"({"a":["x","y"],"b":{},"c":null,"d":-5})");
}

TEST(JsonBindTest, ExactKeyFirstThenFoldedLaterWins) {
  constexpr std::array<std::string_view, 3> fields = {"Name", "name", "ZIPCode"};
  std::istringstream in(R"({"NAME":"folded","name":"exact","zipcode":"8000","zipCode":"8001",
                          "other":1} trailing garbage)");
  auto json = ReadFirstJSON(in);
  ASSERT_TRUE(json) << json.error().message;
  std::vector<std::pair<size_t, std::string>> seen;
  ASSERT_TRUE(BindObject(*json, fields, [&](size_t i, const Json& v) -> Result<void> {
    seen.emplace_back(i, v.get<std::string>());
    return {};
  }));
  const std::vector<std::pair<size_t, std::string>> want = {
      {0, "folded"}, {1, "exact"}, {2, "8000"}, {2, "8001"}};
  EXPECT_EQ(seen, want);
}

TEST(JsonBindTest, FoldsBeyondAscii) {
  EXPECT_TRUE(EqualFold("Straße", "STRAßE"));
  EXPECT_TRUE(EqualFold("\u212Aey", "key"));    // Kelvin sign folds to k
  EXPECT_TRUE(EqualFold("\u017Fign", "SIGN"));  // long s folds to s
  EXPECT_FALSE(EqualFold("keys", "key"));
  EXPECT_FALSE(EqualFold("Müller", "Muller"));
}

TEST(JsonBindTest, TypedReaders) {
  std::string text = "kept";
  int64_t integer = 7;
  double number = 1;
  std::vector<std::string> list = {"kept"};
  EXPECT_TRUE(ReadText(Json(nullptr), text, "t"));
  EXPECT_TRUE(ReadInteger(Json(nullptr), integer, "i"));
  EXPECT_TRUE(ReadTextList(Json(nullptr), list, "l"));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(integer, 7);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});

  EXPECT_TRUE(ReadInteger(Json::parse("5400000000000"), integer, "i"));
  EXPECT_EQ(integer, 5400000000000);
  EXPECT_TRUE(ReadNumber(Json::parse("87.5"), number, "n"));
  EXPECT_EQ(number, 87.5);

  EXPECT_EQ(ReadInteger(Json("1h"), integer, "DurationThreshold").error().message,
            "DurationThreshold holds a string where an integer belongs");
  EXPECT_FALSE(ReadInteger(Json::parse("1.5"), integer, "i"));
  EXPECT_FALSE(ReadInteger(Json::parse("9223372036854775808"), integer, "i"));
  EXPECT_FALSE(ReadNumber(Json("120"), number, "n"));
  EXPECT_FALSE(ReadText(Json(5), text, "t"));
  EXPECT_FALSE(ReadTextList(Json::parse(R"(["a", 1])"), list, "l"));
}

TEST(JsonBindTest, ReadFirstJSONReportsBrokenText) {
  for (const char* text : {"", "{", "not json", "{\"a\":}"}) {
    std::istringstream in(text);
    auto json = ReadFirstJSON(in);
    ASSERT_FALSE(json) << text;
    EXPECT_FALSE(json.error().message.starts_with("[json.")) << json.error().message;
  }
}

TEST(JsonBindTest, ParseJSONTakesOneWholeValue) {
  EXPECT_EQ(ParseJSON(R"({"version":"1.21.4"})").value()["version"], "1.21.4");
  EXPECT_FALSE(ParseJSON("<html>"));
  EXPECT_FALSE(ParseJSON(""));
  EXPECT_FALSE(ParseJSON("{} {}"));
}

}  // namespace
}  // namespace platform
