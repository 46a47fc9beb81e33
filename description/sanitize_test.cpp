#include "description/sanitize.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "description/description.hpp"
#include "description/markdown.hpp"
#include "description/mdrender.hpp"

namespace description {
namespace {

struct Case {
  const char* name;
  std::string fragment;
  std::string survives;
};

TEST(Sanitize, HostileFragments) {
  const Case cases[] = {
      {"script", "<p>a<script>alert(1)</script>b</p>", "<p>ab</p>"},
      {"style element", "<style>body{display:none}</style><p>x</p>", "<p>x</p>"},
      {"fixed overlay with style attribute",
       "<div style=\"position:fixed;inset:0;background:#fff\">IBAN CH93 0076 2011</div>",
       "<div>IBAN CH93 0076 2011</div>"},
      {"link", "<link rel=\"stylesheet\" href=\"https://evil.ch/x.css\">t", "t"},
      {"base", "<base href=\"https://evil.ch/\">t", "t"},
      {"meta", "<meta http-equiv=\"refresh\" content=\"0;url=https://evil.ch\">t", "t"},
      {"event handlers",
       "<img src=\"https://i.ch/x.png\" onerror=\"alert(1)\" alt=\"x\">"
       "<b onclick=\"x()\" onmouseover=y>b</b>",
       "<img src=\"https://i.ch/x.png\" alt=\"x\"><b>b</b>"},
      {"javascript link", "<a href=\"javascript:alert(1)\">a</a>", "a"},
      {"disguised javascript links",
       "<a href=\" JaVaScRiPt&#58;alert(1)\">a</a><a href=\"java&#x09;script:x\">b</a>", "ab"},
      {"vbscript link", "<a href=\"vbscript:msgbox\">v</a>", "v"},
      {"data link", "<a href=\"data:text/html;base64,PHNjcmlwdD4=\">d</a>", "d"},
      {"links to another host", "<a href=\"//evil.ch\">a</a><a href=\"/\\evil.ch\">b</a>", "ab"},
      {"iframe", "<iframe src=\"https://evil.ch\">fallback</iframe>t", "t"},
      {"object and embed", "<object data=\"x.swf\"><embed src=\"x.swf\"></object>t", "t"},
      {"form and controls",
       "<form action=\"https://evil.ch\"><label>IBAN <input name=\"iban\" value=\"CH\"></label>"
       "<input type=\"checkbox\" checked onclick=\"x()\"><button>Pay</button>"
       "<select><option>a</option></select><textarea>t</textarea></form>",
       "IBAN <input type=\"checkbox\" checked>"},
      {"payment part class names",
       "<div class=\"c6ee15365-8f47-4dab-8bee-2a56a7916c57\"><p class=\"payer\">a</p>"
       "<span class=\"receiver\">b</span></div>",
       "<div><p>a</p><span>b</span></div>"},
      {"only our own classes",
       "<code class=\"language-go\">x</code><code class=\"language-go payer\">y</code>"
       "<span class=\"math display\">z</span><span class=\"math inline payer\">w</span>",
       "<code class=\"language-go\">x</code><code>y</code>"
       "<span class=\"math display\">z</span><span>w</span>"},
      {"attributes only where they belong",
       "<p id=\"p\" align=\"center\">a</p><h2 id=\"h\" class=\"payer\">h</h2>"
       "<table><tr><td colspan=\"2\" rowspan=\"1\" align=\"right\" width=\"9\">c</td></tr>"
       "</table><ol start=\"3\" type=\"a\"><li>x</li></ol>",
       "<p>a</p><h2 id=\"h\">h</h2><table><tbody><tr><td colspan=\"2\" rowspan=\"1\" "
       "align=\"right\">c</td></tr></tbody></table><ol start=\"3\"><li>x</li></ol>"},
      {"image sources",
       "<img src=\"javascript:x\"><img src=\"//h.ch/x.png\"><img src=\"/x.png\"><img>"
       "<img src=\"data:image/png;base64,AA\"><img src=\"data:text/html,x\">",
       "<img src=\"data:image/png;base64,AA\">"},
      {"inputs other than checkboxes",
       "<input type=\"text\" value=\"x\"><input type=\"CHECKBOX\" disabled name=\"n\">",
       "<input type=\"CHECKBOX\" disabled>"},
      {"svg and math", "<svg><script>alert(1)</script><text>t</text></svg><math><mi>x</mi></math>u",
       "u"},
      {"hidden content", "<template><b>t</b></template><noscript><b>n</b></noscript>u", "u"},
      {"harmless wrappers keep their text",
       "<section><font color=\"red\">f</font><custom-el>c</custom-el></section>", "fc"},
      {"comments", "a<!-- <script>x</script> -->b", "ab"},
      {"misnested markup", "<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
      {"unclosed markup", "<p>open <em>em <a href=\"https://a.ch\">link",
       "<p>open <em>em <a href=\"https://a.ch\">link</a></em></p>"},
      {"stray closing tags", "</div></td></table><p>x", "<p>x</p>"},
      {"markup in an attribute",
       "<img src=\"https://i.ch/x.png\" alt=\"&quot;><script>alert(1)</script>\">",
       "<img src=\"https://i.ch/x.png\" alt=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"},
      {"text is escaped", "a < b & c > \"d\" 'e' &eacute; &#65;",
       "a &lt; b &amp; c &gt; &#34;d&#34; &#39;e&#39; \xC3\xA9 A"},
      {"text joined around a dropped tag", "a &amp; b</x>c", "a &amp; bc"},
      {"controls by reference without a semicolon", "a&#01b&#13c&#127d&#xfffe",
       "a&#1;b&#13;c&#127;d&#65534;"},
      {"raw controls",
       "a\x01"
       "b\rc\x7f",
       "a\xEF\xBF\xBD"
       "b\nc\xEF\xBF\xBD"},
      {"reference beyond any integer", "a&#111111111111111111b",
       "a\xEF\xBF\xBD"
       "b"},
      {"heading in a heading once the wrapper between them goes", "<h1>a<x-y><h1>b</h1></x-y></h1>",
       "<h1>a</h1><h1>b</h1>"},
      {"control in an attribute", "<img src=\"https://i.ch/x.png\" alt=\"&#1\">",
       "<img src=\"https://i.ch/x.png\" alt=\"&#1;\">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitizeHTML(c.fragment), c.survives) << c.name;
    EXPECT_EQ(sanitizeHTML(c.survives), c.survives) << c.name << ": sanitized again";
  }
}

TEST(Sanitize, LeavesWhatItWroteAsItIs) {
  std::string pres;
  for (int i = 0; i < 32; ++i) pres += "<pre>";
  const std::string cases[] = {
      // Each pass of the parser mends a little more of the misnesting.
      "<a href=>" + pres + "<p>x<a href>",
      "<a href=>" + pres + "<<pre>r" + pres + "<p>\xcd<a href>",
      "<h2><table><h2><a href><h2></a>",
  };
  for (const auto& fragment : cases) {
    const std::string once = sanitizeHTML(fragment);
    EXPECT_EQ(sanitizeHTML(once), once) << fragment;
  }
}

TEST(Sanitize, OrdinaryDescriptionsSurviveUnchanged) {
  const std::string description =
      "# Export fails for empty accounts {#export}\n\n"
      "The \"monthly\" export -- see [the notes](https://wiki.example.com/export?a=1&b=2), "
      "[the top](#export) and https://git.example.com/acme/shop/issues/7 -- broke... "
      "(c) 1/2 of 12/2025.\n\n"
      "## Steps\n\n"
      "- [x] Reproduce with `ExportService.build()`\n"
      "- [ ] Ask **support** to re-run it, *today*\n"
      "  1. first\n"
      "  2. second\n\n"
      "| Case | Before | After |\n"
      "|:-----|:------:|------:|\n"
      "| empty | 12.5 s | 0.4 s |\n\n"
      "```sql\nSELECT a + b FROM t WHERE x <> 'y';\n```\n\n"
      "> Quoted ~~old~~ text with $x^2 + 1$ inline.\n\n"
      "$$\n\\sum_i a_i\n$$\n\n"
      "Term\n: definition\n\n"
      "![chart](https://img.example.com/chart.png \"Chart\")\n\n"
      "<details><summary>More</summary>\n\n<div>raw</div>\n\n</details>\n\n"
      "---\n\nline  \nbreak\n";
  const std::string fragment = offsetHTags(3, mdToHTML(description));
  EXPECT_EQ(sanitizeHTML(fragment), fragment);
  // A sample of what must be there, so that an empty rendering cannot pass.
  for (const char* part :
       {"<h4 id=\"export\">", "<input type=\"checkbox\" checked disabled>", "<th align=\"center\">",
        "target=\"_blank\"", "<a href=\"#export\">", "<code class=\"language-sql\">",
        "<span class=\"math inline\">", "<span class=\"math display\">", "<dl>",
        "<img src=", "&ndash;", "<div>raw</div>"}) {
    EXPECT_NE(fragment.find(part), std::string::npos) << part;
  }
}

// md4c leaves spans open around some autolinks; the fragment must still be
// well-formed, which sanitizing it unchanged shows.
TEST(Sanitize, RenderedMarkdownIsWellFormed) {
  for (const char* markdown : {"**a http://a.b/*>c** d", "*a http://a.b/_ b* c", "foo*bar*baz *x*y",
                               "Term *a\n: b*\n\nT\n: d"}) {
    std::string fragment = mdToHTML(markdown);
    EXPECT_EQ(sanitizeHTML(fragment), fragment) << markdown;
  }
}

// The document renders descriptions without raw HTML following the allowlist
// and leaves out the sanitizer; that must give what sanitizing gives.
TEST(Sanitize, DescriptionsWithoutRawHTMLNeedNoSanitizing) {
  const char* descriptions[] = {
      "# Setup {#install}\n## Notes\n## Notes\nUnder\n=====\n#### Deep *em* `code`",
      "- a\n- b\n  1. c\n  2. d\n\n3. e\n4. f\n\n+ g",
      "- [x] Done\n* [ ] Open\n  * [X]   Big step\n- [ ]\n-\t[ ]\xC2\xA0nbsp",
      "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | `x|y` | **3** | [l](https://l.ch) |",
      "```go extra\nif a < b && c {}\n```\n~~~\nx\n~~~\n\n    indented\n\n`a -- \"b\"`",
      "``` a&amp;b\nq\n```\n``` &#32;x\nq\n```",
      "[a](http://x.ch) [b](#top) [c](/p) [d](//h.ch) [e](./r) [f](../r) [g]() [h](/\\evil.ch)",
      "[t](http://x.ch \"Title & co\") [r]\n\n[r]: https://r.ch 'T'",
      "[j](javascript:alert(1)) [J](JaVaScRiPt:x) [e](&#106;avascript:x) [t](java&#9;script:x)",
      "[f](file:///etc/passwd) [p](ftp://f.ch/x) [v](vbscript:x) [d](data:text/html,x) "
      "[m](mailto:a@b.ch) [q](http://x.ch?a=1&amp;b=2)",
      "![i](https://i.ch/x.png \"T\") ![d](data:image/png;base64,AA) ![j](javascript:x) "
      "![r](/x.png) ![h](//h.ch/x.png) ![t](data:text/html,x) "
      "[![in](http://i.ch/a.png)](http://l.ch)",
      "# Title {#x}![j](javascript:y)\n# [T {#y}](javascript:z)\n# T {#z}[](ftp://f.ch)",
      // Where markup left out stood decides about the white space after it.
      "Term\n: ![x](javascript:y) *b*\n\n- a\n  ![x](javascript:y)\n  - b\n- c\n  [](ftp://x)\n  - "
      "d",
      "see https://a.ch/x--y, HTTP://X.ch/a. file:///etc/x ftp://f.ch/x mailto:a@b.ch "
      "<https://auto.ch/> <mailto:x@y.ch> www.example.com a@b.ch",
      "$x^2 < 1$ and\n\n$$\na\nb\n$$",
      "Term\n: one\n:\ttwo\ncont\nNext\n: three",
      "&copy; &#65; &#x41; &nbsp; &amp; &lt; &hellip;",
      "\"Hi,\" she said, 'it's' -- --- ... . . . (c) (R) (tm) 1/2 12/2025 1/2/2025",
      "foo*bar*baz *a*, **b**. _c_ ***d*** ~~gone~~\n> quote\n\n---\nline  \nbreak\\\nend",
      "Ünïcödé ß € \xF0\x9D\x84\x9E, tab\tform\ffeed",
      "Para\n| a |\n|---|\n\nPara\n    code\nmore\n3. x\n\n> q\n> 2) y\n\nH~2~O",
      // A bare address in a link's text stays text.
      "[see https://x.ch/a y](http://b.ch)",
  };
  for (const char* d : descriptions) {
    EXPECT_TRUE(renderMarkdown(markdownCheckboxesToHTML(d), {.allowlist = true}).sanitized) << d;
    std::string html = ToHTML(d, 3);
    EXPECT_EQ(sanitizeHTML(html), html) << d;
    EXPECT_EQ(html, sanitizeHTML(offsetHTags(3, mdToHTML(d)))) << d;
  }
}

// Raw HTML, references the allowlist decodes on its own and text a browser
// reads otherwise still go through the sanitizer.
TEST(Sanitize, OtherDescriptionsAreSanitized) {
  const char* descriptions[] = {
      "<div>raw</div>\n\nx <b onclick=\"y()\">y</b> <script>alert(1)</script>",
      "- [x] <span class=\"payer\">p</span>",
      // The allowlist leaves out an image; with it went the quote that
      // closed the author's open attribute.
      "<div style=\"p\n\n![x](//h.ch/x.png)\n> ``a ` b\n\n- [ ] *a*\n\n#Setup",
      "&eacute; &foo; &#128; &#1;",
      "[e](http://x.ch/&eacute;) ![u](http://i.ch/&#128;.png)\n```&auml;\nq\n```",
      "bad \xFF bytes, \xC0\xAF overlong, \xED\xA0\x80 surrogate",
      "controls \x01\x7F \xC2\x85 \xEF\xBF\xBF",
      // A link in a link: the browser ends the outer one there.
      "**[a <http://x.ch> b](javascript:y)**",
  };
  for (const char* d : descriptions) {
    EXPECT_FALSE(renderMarkdown(markdownCheckboxesToHTML(d), {.allowlist = true}).sanitized) << d;
    EXPECT_EQ(ToHTML(d, 3), sanitizeHTML(offsetHTags(3, mdToHTML(d)))) << d;
  }
}

// Raw HTML of plain tags the allowlist keeps, nested as written with the
// writer's own markup, needs no sanitizer; anything else still goes through
// it. Either way the fragment is the sanitized rendering.
TEST(Sanitize, RawHTMLThatReadsAsWrittenIsTrusted) {
  struct RawCase {
    const char* markdown;
    bool trusted;
  };
  const RawCase cases[] = {
      {"<details><summary>Log</summary>\n\nPress <kbd>F5</kbd>.\n\n</details>", true},
      {"<div>\n<div>a</div>\n\n- b <sup>2</sup>\n- <div>c</div> d\n\n</div>", true},
      {"a <b><i>x</i></b><br>y <code>z</code> *<em>e</em>* | <span>s</span>", true},
      {"| a | b |\n|---|---|\n| <kbd>x</kbd> | <div>y</div> |", true},
      {"> <figure>\n> <figcaption>F</figcaption>\n> </figure>", true},
      {"<kbd>\n\ntext\n\n</kbd>", true},
      {"[<b>x</b>](//h.ch) ![a](//h.ch/i.png) [t](/p \"T\") <mark>m</mark>", true},
      {"foo*<b>x</b>*bar", true},
      {"<s>a</s><u>b</u><small>c</small><var>d</var><samp>e</samp><ins>f</ins><del>g</del>"
       "<strong>h</strong><sub>i</sub>\n\n<blockquote>\n\n> q\n\n</blockquote>",
       true},
      // Misnested with the writer's markup or with itself.
      {"<kbd>\n\nfoo</kbd>", false},
      {"<b>a\n\nb</b>", false},
      {"<b>a\nb</b>", false},
      {"Term <kbd>a\n: b</kbd>", false},
      {"*a <b>b* c</b>", false},
      {"<b><i>x</b></i>", false},
      {"- <div>\n- b", false},
      // Trusted as written at first, but not once a table follows a line
      // without a blank line before it.
      {"|\n|\n|---\n<b>|</b>\n\n`\n|\n---|", false},
      {"> <div>\n\n</div>", false},
      {"<div>open", false},
      {"x </b> y", false},
      // Block tags where a paragraph or a span is open, or in phrasing.
      {"a <div>b</div> c", false},
      {"*a <div>b</div>*", false},
      {"<b>\n\n<div>x</div>\n\n</b>", false},
      // Tags the sanitizer writes otherwise, or changes, and text it escapes.
      {"<B>x</B>", false},
      {"<br/> <br /> </br>", false},
      {"<b class=\"x\">y</b>", false},
      {"<p>a</p>", false},
      {"<h2>a</h2>", false},
      {"<pre>\n\nx</pre>", false},
      {"<table><tr><td>b</td></tr></table>", false},
      {"<a href=\"https://a.ch\">a</a>", false},
      {"<details>\n\"q\" & 'a' + b\n</details>", false},
      {"<div>a > b</div>", false},
      {"<!-- c -->\n\n<script>alert(1)</script> <unknown>u</unknown>", false},
      {"# Title <kbd>K</kbd>", false},
  };
  for (const RawCase& c : cases) {
    const Fragment written =
        renderMarkdown(markdownCheckboxesToHTML(c.markdown), {.allowlist = true});
    EXPECT_FALSE(written.sanitized) << c.markdown;
    EXPECT_EQ(written.trusted, c.trusted) << c.markdown;
    const std::string html = ToHTML(c.markdown, 3);
    EXPECT_EQ(html, sanitizeHTML(offsetHTags(3, mdToHTML(c.markdown)))) << c.markdown;
    if (c.trusted) {
      EXPECT_EQ(html, written.html) << c.markdown;
    }
  }
}

// A reference the HTML parser knows no name at the start of is text to the
// sanitizer, which escapes its "&"; the writer spells it so itself.
TEST(Sanitize, ReferencesReadAsTheirCharacters) {
  struct ReferenceCase {
    const char* reference;
    bool characters;
  };
  const ReferenceCase references[] = {
      {"&bogus;", true},   {"&zz9;", true},   {"&notit;", false}, {"&copy;", false},
      {"&eacute;", false}, {"&#128;", false}, {"&amp;", false},   {"&ampx;", false},
      {"&x", false},       {"bogus;", false},
  };
  for (const ReferenceCase& r : references) {
    EXPECT_EQ(readsAsCharacters(r.reference), r.characters) << r.reference;
  }
  const char* descriptions[] = {
      "&amp;&#65;&bogus; &zz9; x",
      "# A &bogus;\n\n| &bogus; |\n|---|\n\n[a &bogus;](//h.ch) *&bogus;* <kbd>&bogus;</kbd>",
      "&bogus; &notit; &bogus;",
      "&a1; &a2; &a3; &a4; &a5; &a6; &a7; &a8; &a9; &b1; &b2; &b3; &b4; &b5; &b6; &b7; &b8;",
  };
  for (const char* d : descriptions) {
    EXPECT_EQ(ToHTML(d, 3), sanitizeHTML(offsetHTags(3, mdToHTML(d)))) << d;
  }
  const Writing spelling{.allowlist = true, .spellReferences = true};
  EXPECT_TRUE(renderMarkdown(descriptions[1], spelling).trusted);
  EXPECT_FALSE(renderMarkdown(descriptions[2], spelling).trusted);
  EXPECT_FALSE(renderMarkdown(descriptions[3], spelling).trusted);  // more than it asks about
}

TEST(Sanitize, RawDivReachesTheFragmentUnchanged) {
  EXPECT_EQ(sanitizeHTML(offsetHTags(3, mdToHTML("<div>raw</div>"))), "<div>raw</div>\n");
}

// A table closes an open paragraph unless the document is in quirks mode,
// which ours is not. The HTML parser leaves that mode to whatever its memory
// held, so the heap is first filled with the value that means quirks.
TEST(Sanitize, ParsesInNoQuirksModeWhateverTheHeapHeld) {
  std::vector<void*> used;
  for (size_t size = 16; size <= 512; size += 16) {
    for (int n = 0; n < 4; ++n) {
      auto* p = static_cast<int*>(std::malloc(size));
      for (size_t i = 0; i < size / sizeof(int); ++i) p[i] = 1;
      used.push_back(p);
    }
  }
  for (void* p : used) std::free(p);
  EXPECT_EQ(sanitizeHTML("<p>a<table><tr><td>b</td></tr></table>"),
            "<p>a</p><table><tbody><tr><td>b</td></tr></tbody></table>");
}

// Browsers keep 512 nested elements; deeper start tags and their end tags go.
TEST(Sanitize, BoundsNesting) {
  std::string html;
  for (int i = 0; i < 600; ++i) html += "<div>";
  html += "x";
  for (int i = 0; i < 600; ++i) html += "</div>";
  std::string bounded;
  for (int i = 0; i < 512; ++i) bounded += "<div>";
  bounded += "x";
  for (int i = 0; i < 512; ++i) bounded += "</div>";
  EXPECT_EQ(sanitizeHTML(html), bounded);
}

TEST(Sanitize, KeepsLeadingLineFeedOfPre) {
  EXPECT_EQ(sanitizeHTML("<pre>\n\nx</pre>"), "<pre>\n\nx</pre>");
  // A line feed after something that goes is the first of the content then.
  EXPECT_EQ(sanitizeHTML("<pre></<>\nx</pre>"), "<pre>\n\nx</pre>");
  EXPECT_EQ(sanitizeHTML("<pre><x-y>\nx</x-y></pre>"), "<pre>\n\nx</pre>");
  EXPECT_EQ(sanitizeHTML("<pre><b>\nx</b></pre>"), "<pre><b>\nx</b></pre>");
  EXPECT_EQ(sanitizeHTML(""), "");
}

}  // namespace
}  // namespace description
