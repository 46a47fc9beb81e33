#pragma once

#include <span>
#include <string>
#include <string_view>

namespace description {

// A line of a written paragraph: where it starts in the paragraph's text,
// and whether it is a definition (its text began with ": " or ":\t").
struct ParagraphLine {
  size_t start;
  bool definition;
};

// Whether the first text of a line makes it a definition.
bool startsDefinition(std::string_view text);

// Whether a paragraph is written as a definition list: it has definitions, it
// does not begin with one, and no span or hard break crosses its line ends.
bool isDefinitionList(std::span<const ParagraphLine> lines, bool linesBroken);

// The definition list for the written text of a paragraph (its lines
// joined by "\n", without "<p>"): terms are the lines before the first
// definition and, after it, a line right before a definition; other lines
// continue the definition above. continues: the list goes on from one that
// ends right before, so it has no opening tag.
std::string definitionList(std::string_view text, std::span<const ParagraphLine> lines,
                           bool continues);

}  // namespace description
