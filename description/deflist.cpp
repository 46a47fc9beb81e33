/*
 * Turns a paragraph whose lines were marked beforehand into the HTML of a definition list.
 * isDefinitionList decides whether it is one; definitionList then writes it in one pass, cutting
 * each line out of the text by the starts in lines.
 */
#include "description/deflist.hpp"

#include <algorithm>

namespace description {

bool startsDefinition(std::string_view text) {
  return text.size() >= 2 && text[0] == ':' && (text[1] == ' ' || text[1] == '\t');
}

bool isDefinitionList(std::span<const ParagraphLine> lines, bool linesBroken) {
  // any_of comes first: it is false without lines, so lines[0] is read only when there is one.
  return std::ranges::any_of(lines, &ParagraphLine::definition) && !linesBroken &&
         !lines[0].definition;
}

std::string definitionList(std::string_view text, std::span<const ParagraphLine> lines,
                           bool continues) {
  size_t n = lines.size();
  size_t first =
      static_cast<size_t>(std::ranges::find_if(lines, &ParagraphLine::definition) - lines.begin());
  // In "T\n: a\nmore\nU\n: c", "more" has no definition right after it and continues "a", while
  // "U" has one and is a term.
  auto term = [&](size_t i) {
    return !lines[i].definition && (i < first || (i + 1 < n && lines[i + 1].definition));
  };
  auto lineText = [&](size_t i) {
    size_t end = i + 1 < n ? lines[i + 1].start - 1 : text.size();
    std::string_view line = text.substr(lines[i].start, end - lines[i].start);
    if (lines[i].definition) {
      line.remove_prefix(1);
      while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    }
    return line;
  };
  std::string list = continues ? "" : "<dl>\n";
  bool inDefinition = false;
  for (size_t i = 0; i < n; ++i) {
    if (lines[i].definition || term(i)) {
      // A definition stays open until the next item or the end, so that lines continuing it land
      // inside its tags.
      if (inDefinition) list += "</dd>\n";
      inDefinition = lines[i].definition;
      list += inDefinition ? "<dd>" : "<dt>";
      list += lineText(i);
      if (!inDefinition) list += "</dt>\n";
    } else {
      list += '\n';
      list += lineText(i);
    }
  }
  if (inDefinition) list += "</dd>\n";
  list += "</dl>\n";
  return list;
}

}  // namespace description
