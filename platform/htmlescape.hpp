#pragma once

#include <string>
#include <string_view>

namespace platform {

// Escapes text for HTML element content and attribute values:
// & < > " ' + become &amp; &lt; &gt; &#34; &#39; &#43;, NUL becomes U+FFFD.
std::string EscapeHTML(std::string_view text);

// Appends the escaped text to out.
void AppendEscapedHTML(std::string& out, std::string_view text);

}  // namespace platform
