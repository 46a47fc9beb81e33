/*
 * Builds md4c attributes by hand and checks that decoding, writing and the sanitized verdict agree
 * on the same pieces. Pieces supplies the joined text with its type and offset arrays. Each case
 * then goes through decodedValue and writeAttributeText.
 */
#include "description/attribute.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace description {
namespace {

// An attribute made of pieces, as md4c hands it over.
struct Pieces {
  std::string text;
  std::vector<MD_TEXTTYPE> types;
  std::vector<MD_OFFSET> offsets;

  Pieces(std::initializer_list<std::pair<MD_TEXTTYPE, std::string>> pieces) {
    for (const auto& [type, part] : pieces) {
      types.push_back(type);
      offsets.push_back(static_cast<MD_OFFSET>(text.size()));
      text += part;
    }
    // The closing offset makes offsets one longer than types: "java", "&#115;", "cript:x" give 0,
    // 4, 10, 17.
    offsets.push_back(static_cast<MD_OFFSET>(text.size()));
  }
  // The result points into this object's members, so the Pieces must outlive it and stay
  // unchanged.
  MD_ATTRIBUTE attribute() const {
    return {text.data(), static_cast<MD_SIZE>(text.size()), types.data(), offsets.data()};
  }
};

TEST(Attribute, DecodesAndWritesPieces) {
  struct Case {
    const char* name;
    Pieces pieces;
    std::optional<std::string> decoded;
    std::string written;
    bool sanitized;
  };
  // The NUL is built with a count because a plain literal would end at it and give an empty piece.
  // In the last case the text is still written in full though decoding fails.
  const Case cases[] = {
      {"plain text", {{MD_TEXT_NORMAL, "a\"b"}}, "a\"b", "a&#34;b", true},
      {"a reference in the middle",
       {{MD_TEXT_NORMAL, "java"}, {MD_TEXT_ENTITY, "&#115;"}, {MD_TEXT_NORMAL, "cript:x"}},
       "javascript:x",
       "java&#115;cript:x",
       true},
      {"a NUL character",
       {{MD_TEXT_NORMAL, "a"}, {MD_TEXT_NULLCHAR, std::string(1, '\0')}},
       "a\xEF\xBF\xBD",
       "a\xEF\xBF\xBD",
       true},
      {"a reference the sanitizer spells otherwise",
       {{MD_TEXT_NORMAL, "a"}, {MD_TEXT_ENTITY, "&#0;"}},
       std::nullopt,
       "a&#0;",
       false},
  };
  for (const Case& c : cases) {
    MD_ATTRIBUTE a = c.pieces.attribute();
    EXPECT_EQ(decodedValue(a), c.decoded) << c.name;
    // A fresh string and Output for each case keep a spoiled verdict from reaching the next one.
    std::string text;
    Output out(text, false, true, 0);
    writeAttributeText(out, a);
    EXPECT_EQ(out.text(), c.written) << c.name;
    EXPECT_EQ(out.sanitized(), c.sanitized) << c.name;
  }
}

}  // namespace
}  // namespace description
