/*
 * Walks an md4c attribute piece by piece, either decoding it for checks on its value or writing it
 * as HTML. Both paths share ForEachPiece, so they see the same pieces. KeptReference decides for
 * both which references count as kept: a refused one leaves decodedValue without a result, while
 * writeReference still writes it and spoils the output.
 */
#include "description/attribute.hpp"

#include "description/chars.hpp"
#include "platform/htmlescape.hpp"

namespace description {

namespace {

// Calls piece(type, text) for each piece of a.
template <typename Piece>
void ForEachPiece(const MD_ATTRIBUTE& a, Piece piece) {
  // Without the offset or type array the whole text passes as one normal piece. Otherwise a piece
  // ends where the next offset begins, so the offsets need a last entry equal to a.size, which
  // also stops the loop.
  if (a.size == 0) return;
  if (a.substr_offsets == nullptr || a.substr_types == nullptr) {
    piece(MD_TEXT_NORMAL, rawText(a));
    return;
  }
  for (unsigned i = 0; a.substr_offsets[i] < a.size; ++i) {
    std::string_view part(a.text + a.substr_offsets[i],
                          a.substr_offsets[i + 1] - a.substr_offsets[i]);
    if (!piece(a.substr_types[i], part)) return;
  }
}

// The characters of a reference that the sanitizer keeps as written; none
// for any other.
std::optional<std::string> KeptReference(std::string_view reference) {
  std::string text;
  // The reference must be consumed whole: "&#0;" yields 0 instead of 4 and is refused.
  if (characterReference(reference, text) != reference.size() || !readsAsWritten(text)) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::string_view rawText(const MD_ATTRIBUTE& a) {
  return a.size == 0 ? std::string_view{} : std::string_view(a.text, a.size);
}

std::optional<std::string> decodedValue(const MD_ATTRIBUTE& a) {
  std::string value;
  bool kept = true;
  ForEachPiece(a, [&](MD_TEXTTYPE type, std::string_view part) {
    switch (type) {
      case MD_TEXT_ENTITY: {
        auto text = KeptReference(part);
        // The assignment is also the return value, so the walk stops here and the partly built
        // value is discarded.
        if (!text) return kept = false;
        value += *text;
        break;
      }
      case MD_TEXT_NULLCHAR:
        value += kReplacementCharacter;
        break;
      default:
        value += part;
        break;
    }
    return true;
  });
  if (!kept) return std::nullopt;
  return value;
}

void writeAttributeText(Output& out, const MD_ATTRIBUTE& a) {
  ForEachPiece(a, [&](MD_TEXTTYPE type, std::string_view part) {
    writePiece(out, type, part);
    return true;
  });
}

void writePiece(Output& out, MD_TEXTTYPE type, std::string_view text) {
  switch (type) {
    case MD_TEXT_ENTITY:
      writeReference(out, text);
      break;
    case MD_TEXT_NULLCHAR:
      out.text() += kReplacementCharacter;
      break;
    default:
      platform::AppendEscapedHTML(out.text(), text);
      break;
  }
}

void writeReference(Output& out, std::string_view reference) {
  out.text() += reference;
  if (!KeptReference(reference)) out.spoil();
}

bool keptReference(std::string_view reference) { return KeptReference(reference).has_value(); }

}  // namespace description
