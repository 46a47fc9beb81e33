/*
 * Tells from the first character of the following text whether it would continue a word, answering
 * for ASCII without a Unicode lookup.
 */
#include "description/emphasis.hpp"

#include <utf8proc.h>

#include "description/chars.hpp"
#include "platform/ascii.hpp"
#include "platform/utf8.hpp"

namespace description {

bool closesBefore(std::string_view rest) {
  if (rest.empty()) return true;
  if (static_cast<unsigned char>(rest[0]) < 0x80) return !platform::IsAlnum(rest[0]);
  const platform::Rune r = platform::DecodeRune(rest);
  if (r.size == 0) return true;
  // Letters, combining marks and numbers make a word.
  utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(r.value));
  // The categories from LU to NO are numbered in a row, so two comparisons cover all three groups.
  return category < UTF8PROC_CATEGORY_LU || category > UTF8PROC_CATEGORY_NO;
}

}  // namespace description
