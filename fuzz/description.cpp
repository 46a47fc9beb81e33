// The description pipeline on arbitrary Markdown: task-list pass, rendering,
// heading offset and sanitizer. The fragment of the document equals the
// sanitized rendering, holds only what the allowlist lets through, is a fixed
// point of the sanitizer, and is valid UTF-8 when the description was.
#include "description/description.hpp"

#include "description/markdown.hpp"
#include "description/sanitize.hpp"
#include "fuzz/allowlist.hpp"
#include "platform/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view markdown = fuzz::Text(data, size);
  // Offsets from -1 to 3, the document's own among them.
  const int offset = static_cast<int>(size % 5) - 1;
  const bool valid = platform::ValidUTF8(markdown);

  const std::string rendered = description::mdToHTML(markdown);
  if (valid) FUZZ_CHECK(platform::ValidUTF8(rendered));
  if (valid) FUZZ_CHECK(platform::ValidUTF8(description::markdownCheckboxesToHTML(markdown)));
  const std::string sanitized =
      description::sanitizeHTML(description::offsetHTags(offset, rendered));

  const std::string fragment = description::ToHTML(markdown, offset);
  FUZZ_CHECK(fragment == sanitized);
  fuzz::CheckAllowlisted(fragment);
  FUZZ_CHECK(description::sanitizeHTML(fragment) == fragment);
  if (valid) FUZZ_CHECK(platform::ValidUTF8(fragment));
  return 0;
}
