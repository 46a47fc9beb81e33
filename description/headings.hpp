#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace description {

// A heading level moved by offset, kept within 1..6.
int shiftedLevel(int level, int offset);

// The automatic identifier of a heading text: letters and digits, lowered,
// one "-" for each run of other characters between them; "empty" without any.
std::string headingID(std::string_view text);

// An explicit identifier at the end of a heading's text ("Setup {#install}"):
// the name, and the text before it without the blanks in between.
struct ExplicitID {
  std::string_view name;
  std::string_view rest;
};
std::optional<ExplicitID> explicitID(std::string_view text);

// The identifiers of one description's headings. A repeated automatic one
// gets the first free suffix "-1", "-2", ...; finding it costs, over all
// headings, time linear in the identifiers' length.
class HeadingIDs {
 public:
  // The identifier of a heading without an explicit one.
  std::string automatic(std::string_view text);
  // Records an explicit identifier as it is.
  void take(std::string id) { taken_.insert(std::move(id)); }

 private:
  std::unordered_set<std::string> taken_;
  // For each identifier that was repeated, the suffix its next search starts at.
  std::unordered_map<std::string, size_t> next_;
};

}  // namespace description
