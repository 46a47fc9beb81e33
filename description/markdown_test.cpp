/*
 * Pins down the HTML that Markdown conversion yields, byte for byte. A table of named cases runs
 * through mdToHTML one at a time; plain tests then cover input built at run time, such as deep
 * nesting and Windows line ends, and check that AppendHTML and ToHTML agree. The last tests call
 * the task-list pass and the heading shift directly, without Markdown conversion around them. The
 * tests share no state, so their order does not matter.
 */
#include "description/markdown.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "description/description.hpp"

namespace description {
namespace {

// One row of the conversion table. The name also becomes part of the test's name, so it has to
// stay distinct from the others once its blanks and punctuation have turned into underscores.
struct Case {
  const char* name;
  std::string markdown;
  std::string html;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it, a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Conversion : public testing::TestWithParam<Case> {};

// Compares exact strings: attribute order, the choice of character reference and the final line
// feed all count, even where a browser would show the same page.
TEST_P(Conversion, RendersFragment) { EXPECT_EQ(mdToHTML(GetParam().markdown), GetParam().html); }

// Cases run under names such as Markdown/Conversion.RendersFragment/heading, which a test filter
// can pick out. The expected values show how rules interact. In "repeated identifiers", the three
// "Notes" headings take notes, notes-1 and notes-2; "Notes 1" would be notes-1 too, which is
// taken, so it becomes notes-1-1. In the tilde cases, md4c reports a strikethrough for "~2~" as
// well, and the renderer puts the single tildes back as text, so "H~2~O" comes out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Markdown, Conversion,
    testing::Values(
        // Headings and their identifiers.
        Case{"heading", "# Setup", "<h1 id=\"setup\">Setup</h1>\n"},
        Case{"no heading without a blank", "#Setup", "<p>#Setup</p>\n"},
        Case{"repeated identifiers", "## Notes\n## Notes\nNotes\n-----\n## Notes 1",
             "<h2 id=\"notes\">Notes</h2>\n<h2 id=\"notes-1\">Notes</h2>\n"
             "<h2 id=\"notes-2\">Notes</h2>\n<h2 id=\"notes-1-1\">Notes 1</h2>\n"},
        Case{"identifier from spans", "## Fix *the* `x_y`  bug!",
             "<h2 id=\"fix-the-x-y-bug\">Fix <em>the</em> <code>x_y</code>  bug!</h2>\n"},
        Case{"identifier of other scripts", "### Straße Ünï 2",
             "<h3 id=\"straße-ünï-2\">Straße Ünï 2</h3>\n"},
        Case{"identifier without letters", "# ---", "<h1 id=\"empty\">&mdash;</h1>\n"},
        Case{"explicit identifier", "# Setup {#install}\n# *Run* {#run}",
             "<h1 id=\"install\">Setup</h1>\n<h1 id=\"run\"><em>Run</em></h1>\n"},
        Case{"not an identifier", "# A {#b c}", "<h1 id=\"a-b-c\">A {#b c}</h1>\n"},

        // Typography in running text, and only there.
        Case{"dashes and ellipses", "a -- b --- c. Wait... Wait. . .",
             "<p>a &ndash; b &mdash; c. Wait&hellip; Wait&hellip;</p>\n"},
        Case{"signs in any case", "(c) (C) (r) (R) (tm) (TM) (x)",
             "<p>&copy; &copy; &reg; &reg; &trade; &trade; (x)</p>\n"},
        Case{"quotes", "\"Hi,\" she said, 'it's (\"q\")'",
             "<p>&ldquo;Hi,&rdquo; she said, &lsquo;it&rsquo;s (&ldquo;q&rdquo;)&rsquo;</p>\n"},
        Case{"fractions", "1/2 of 12/2025, not 1/2/2025 or a1/2 (3/4)",
             "<p><sup>1</sup>&frasl;<sub>2</sub> of <sup>12</sup>&frasl;<sub>2025</sub>, "
             "not 1/2/2025 or a1/2 (<sup>3</sup>&frasl;<sub>4</sub>)</p>\n"},
        Case{"none in code, raw HTML or addresses",
             "`a -- \"b\"` <span title=\"a--b\">\"x\"</span> https://a.ch/x--y",
             "<p><code>a -- &#34;b&#34;</code> <span title=\"a--b\">&ldquo;x&rdquo;</span> "
             "<a href=\"https://a.ch/x--y\" target=\"_blank\">https://a.ch/x--y</a></p>\n"},
        Case{"none in code blocks", "```\n\"a\" -- 1/2\n```",
             "<pre><code>&#34;a&#34; -- 1/2\n</code></pre>\n"},

        // Links.
        Case{"outside and relative links",
             "[a](http://x.ch) [b](#top) [c](/p) [d](//h.ch) [e](./r) [f](../r) [g]()",
             "<p><a href=\"http://x.ch\" target=\"_blank\">a</a> <a href=\"#top\">b</a> "
             "<a href=\"/p\">c</a> <a href=\"//h.ch\" target=\"_blank\">d</a> "
             "<a href=\"./r\">e</a> <a href=\"../r\">f</a> <a href=\"\">g</a></p>\n"},
        Case{"link title and reference", "[a](http://x.ch?a=1&amp;b \"T & c\")",
             "<p><a href=\"http://x.ch?a=1&amp;b\" title=\"T &amp; c\" "
             "target=\"_blank\">a</a></p>\n"},
        Case{"bare addresses", "see HTTP://X.ch/a. file:///etc/x, mailto:a@b.ch and ftp://f.ch/x",
             "<p>see <a href=\"HTTP://X.ch/a\" target=\"_blank\">HTTP://X.ch/a</a>. "
             "<a href=\"file:///etc/x\" target=\"_blank\">file:///etc/x</a>, "
             "<a href=\"mailto:a@b.ch\" target=\"_blank\">mailto:a@b.ch</a> and "
             "<a href=\"ftp://f.ch/x\" target=\"_blank\">ftp://f.ch/x</a></p>\n"},
        Case{"addresses in parentheses", "(http://localhost:8080/a_(b)) xhttp://no.ch",
             "<p>(<a href=\"http://localhost:8080/a_(b)\" "
             "target=\"_blank\">http://localhost:8080/a_(b)</a>) xhttp://no.ch</p>\n"},
        Case{"no other autolinks", "www.example.com a@b.ch", "<p>www.example.com a@b.ch</p>\n"},
        Case{"no address link in a link", "[see https://x.ch/a](#b) *http://a.ch/x*.",
             "<p><a href=\"#b\">see https://x.ch/a</a> <em><a href=\"http://a.ch/x\" "
             "target=\"_blank\">http://a.ch/x</a></em>.</p>\n"},
        Case{"image", "![a \"b\"](https://i.ch/x.png \"t\")",
             "<p><img src=\"https://i.ch/x.png\" alt=\"a &#34;b&#34;\" title=\"t\"></p>\n"},

        // Emphasis.
        Case{"no emphasis inside words", "foo*bar*baz **a**b *c*d_e_ __f__g",
             "<p>foo*bar*baz **a**b *c*d_e_ __f__g</p>\n"},
        Case{"emphasis at word ends", "*a*, **b**. _c_ ***d*** *e* f",
             "<p><em>a</em>, <strong>b</strong>. <em>c</em> <em><strong>d</strong></em> "
             "<em>e</em> f</p>\n"},
        Case{"strikethrough", "~~gone~~", "<p><del>gone</del></p>\n"},
        Case{"no strikethrough with a single tilde", "H~2~O ~*a*~ x ~[l](#a)~ # ~~b~~",
             "<p>H~2~O ~<em>a</em>~ x ~<a href=\"#a\">l</a>~ # <del>b</del></p>\n"},
        Case{"a single tilde in a heading's identifier", "# H~2~O",
             "<h1 id=\"h-2-o\">H~2~O</h1>\n"},

        // Blocks.
        Case{"table alignment", "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |",
             "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"center\">b</th>\n"
             "<th align=\"right\">c</th>\n<th>d</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
             "<td align=\"left\">1</td>\n<td align=\"center\">2</td>\n"
             "<td align=\"right\">3</td>\n<td>4</td>\n</tr>\n</tbody>\n</table>\n"},
        Case{"fenced code", "```go extra\nif a < b {}\n```\n~~~\nx\n~~~\n\n    indented",
             "<pre><code class=\"language-go\">if a &lt; b {}\n</code></pre>\n"
             "<pre><code>x\n</code></pre>\n<pre><code>indented\n</code></pre>\n"},
        Case{"math", "$x^2 < 1$ and\n\n$$\na\nb\n$$",
             "<p><span class=\"math inline\">\\(x^2 &lt; 1\\)</span> and</p>\n"
             "<p><span class=\"math display\">\\[a\nb\\]</span></p>\n"},
        Case{"definition lists", "Term\n: one\n:\ttwo\ncont\nNext\n: three\n\nMore\n: four",
             "<dl>\n<dt>Term</dt>\n<dd>one</dd>\n<dd>two\ncont</dd>\n<dt>Next</dt>\n"
             "<dd>three</dd>\n<dt>More</dt>\n<dd>four</dd>\n</dl>\n"},
        Case{"no definition across a span", "Term *a\n: b*", "<p>Term <em>a\n: b</em></p>\n"},
        Case{"line breaks", "a  \nb\\\nc\nd", "<p>a<br>\nb<br>\nc\nd</p>\n"},
        Case{"no blank line before blocks", "p\n- item\n> quote\n```\ncode\n```\n# Head\n***",
             "<p>p</p>\n<ul>\n<li>item</li>\n</ul>\n<blockquote>\n<p>quote</p>\n"
             "</blockquote>\n<pre><code>code\n</code></pre>\n<h1 id=\"head\">Head</h1>\n<hr>\n"},
        Case{"ordered list without its start", "3. a\n4. b",
             "<ol>\n<li>a</li>\n<li>b</li>\n</ol>\n"},
        Case{"table right after a paragraph line", "Para\n| a | b |\n|---|:-:|\n| 1 | 2 |",
             "<p>Para</p>\n<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"center\">b</th>\n"
             "</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td align=\"center\">2</td>\n</tr>\n"
             "</tbody>\n</table>\n"},
        Case{"indented code right after a paragraph line", "Para\n    if a < b\n    \tx\nmore",
             "<p>Para</p>\n<pre><code>if a &lt; b\n    x\n</code></pre>\n<p>more</p>\n"},
        Case{"ordered list from 3 right after a paragraph line", "Para\n3. three\n4. four",
             "<p>Para</p>\n<ol>\n<li>three</li>\n<li>four</li>\n</ol>\n"},
        Case{"blocks after a paragraph line in a quote", "> **Note**\n>     code\n> 2) two",
             "<blockquote>\n<p><strong>Note</strong></p>\n<pre><code>code\n</code></pre>\n"
             "<ol>\n<li>two</li>\n</ol>\n</blockquote>\n"},
        Case{"a table in a tight list item keeps the list tight",
             "- Para\n  | a |\n  |---|\n- next",
             "<ul>\n<li>Para\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n"
             "</li>\n<li>next</li>\n</ul>\n"},
        Case{"lines inside a span or a tag stay in the paragraph",
             "A <span\n    title=\"x\">y</span> `a\n    b` c\n\n$$\n    x\n$$",
             "<p>A <span\ntitle=\"x\">y</span> <code>a b</code> c</p>\n"
             "<p><span class=\"math display\">\\[x\\]</span></p>\n"},
        Case{"lazy lines of a quote stay in it", "> Para\n| a |\n|---|",
             "<blockquote>\n<p>Para\n| a |\n|&mdash;|</p>\n</blockquote>\n"},
        Case{"raw HTML", "<div>raw</div>\n\nx <b>y</b>", "<div>raw</div>\n<p>x <b>y</b></p>\n"},
        Case{"references and escapes", "&copy; &#65; \\*a\\* a < b",
             "<p>&copy; &#65; *a* a &lt; b</p>\n"},

        // The task-list pass in front and the line ends.
        Case{"task list", "- [x] Done\n* [ ] Open\n  * [X]   Big step",
             "<ul>\n<li><input type=\"checkbox\" checked disabled> Done</li>\n</ul>\n"
             "<ul>\n<li><input type=\"checkbox\" disabled> Open\n<ul>\n"
             "<li><input type=\"checkbox\" checked disabled> Big step</li>\n</ul>\n</li>\n"
             "</ul>\n"},
        Case{"task list in code", "```\n- [x] a\n```",
             "<pre><code>- &lt;input type=&#34;checkbox&#34; checked disabled&gt; a\n"
             "</code></pre>\n"},
        Case{"windows line ends", "# T\r\n\r\n- [x] a\r\n- b\rc",
             "<h1 id=\"t\">T</h1>\n<ul>\n<li><input type=\"checkbox\" checked disabled> a</li>\n"
             "<li>b\nc</li>\n</ul>\n"}),
    [](const testing::TestParamInfo<Case>& instance) {
      // GoogleTest accepts only ASCII letters, digits and underscores in a parameter's name and
      // refuses duplicates. For example, "a single tilde in a heading's identifier" ends up as
      // a_single_tilde_in_a_heading_s_identifier.
      std::string name = instance.param.name;
      for (char& c : name) {
        // The cast matters where char is signed: isalnum is undefined for negative values other
        // than EOF, which the bytes of a non-ASCII name would be.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(Markdown, WindowsLineEndsConvertLikeLineFeeds) {
  // Holds a heading, a definition list, a table and a fenced block, whose recognition depends on
  // where a line ends. It contains no carriage return of its own, so the loop below gives uniform
  // Windows line ends.
  std::string text = "## Notes\n\nTerm\n: def\n\n| a |\n|---|\n| 1 |\n\n```sh\nls\n```\n";
  std::string windows;
  // Both branches are strings because one character may become two: "a\nb" turns into "a\r\nb".
  for (char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The line-feed version serves as the expected value, so this checks that the two agree, not
  // what the HTML looks like.
  EXPECT_EQ(mdToHTML(windows), mdToHTML(text));
}

size_t Count(std::string_view text, std::string_view part) {
  size_t n = 0;
  // Moves on by one character, not by the length of the match, so overlapping matches count: "aa"
  // is found twice in "aaa". The tags searched for below cannot overlap themselves.
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Quotes and lists nested deeper than 200 elements are written without
// their tags; their text stays.
TEST(Markdown, DeepNestingIsWrittenFlat) {
  std::string quotes = mdToHTML(std::string(300, '>') + " deep");
  // Of the 300 quotes, the first 200 get tags; the renderer marks the other 100 as flat and writes
  // none for them.
  EXPECT_EQ(Count(quotes, "<blockquote>"), 200u);
  // A flat block must skip its closing tag as well as its opening one, or the fragment would end
  // up unbalanced.
  EXPECT_EQ(Count(quotes, "</blockquote>"), 200u);
  // The limit applies to quotes, lists and items only, so the paragraph inside the innermost quote
  // keeps its tags.
  EXPECT_NE(quotes.find("<p>deep</p>"), std::string::npos);
  std::string lists;
  // Each "- " opens a list and an item in it, so 150 of them nest 300 elements.
  for (int i = 0; i < 150; ++i) lists += "- ";
  lists = mdToHTML(lists + "item\n");
  // Lists and items share the limit of 200, which leaves 100 of each with tags.
  EXPECT_EQ(Count(lists, "<ul>"), 100u);
  EXPECT_EQ(Count(lists, "<li>"), 100u);
  EXPECT_NE(lists.find("item"), std::string::npos);
}

// A fragment appended to a buffer is the one ToHTML returns, whichever way
// it is made: written once, written again for a block without a blank line
// before it, or sanitized; and nothing before it changes, not even a text
// without a final line feed.
TEST(Markdown, AppendsTheFragmentAfterWhatTheBufferHolds) {
  const char* descriptions[] = {
      "# Setup\n\nTerm\n: def\n\n- [x] done\n\n1/2 -- \"q\"",
      "p\n- item\n> quote\n```\ncode\n```\n# Head",
      "<details><summary>Log</summary>\n\nPress <kbd>F5</kbd>.\n\n</details>",
      "<div>raw</div>\n\nx <b onclick=\"y()\">y</b> [a](//h.ch)",
      "",
  };
  for (const char* d : descriptions) {
    // The prefix deliberately ends in something other than a line feed. The renderer's openBlock
    // starts a new line when the output so far does not end in one, so a prefix mistaken for
    // output would gain a stray line feed.
    std::string out = "<td>\x01";
    AppendHTML(out, d, 3);
    EXPECT_EQ(out, "<td>\x01" + ToHTML(d, 3)) << d;
  }
}

TEST(Markdown, SetupHeadingAfterShift) {
  // Level 1 moved by 3 gives h4, while the identifier stays as it was.
  EXPECT_EQ(offsetHTags(3, mdToHTML("# Setup")), "<h4 id=\"setup\">Setup</h4>\n");
}

struct LineCase {
  std::string line;
  std::string result;
};

TEST(Checkboxes, TaskListLines) {
  const std::string checked = "<input type=\"checkbox\" checked disabled>";
  const std::string unchecked = "<input type=\"checkbox\" disabled>";
  // The run of blanks after the box shrinks to one, and a box that ends its line gains one.
  // No-break, em and ideographic spaces count as blanks; a zero width space and a vertical tab do
  // not, and stay behind the added blank. A byte that is not valid UTF-8 leaves the whole line
  // alone. When adding rows, mind that a \x escape swallows hex digits that follow it, so a letter
  // from a to f right after one needs a split literal.
  const LineCase cases[] = {
      {"- [x] Done", "- " + checked + " Done"},
      {"  * [X]   Big step", "  * " + checked + " Big step"},
      {"- [ ] Open", "- " + unchecked + " Open"},
      {"- [ ]", "- " + unchecked + " "},
      {"-\t[ ]\xC2\xA0\tno-break space", "-\t" + unchecked + " no-break space"},
      {"- [x] ends in CR\r", "- " + checked + " ends in CR\r"},
      {"- [x]\xE2\x80\x83\xE3\x80\x80 em and ideographic space",
       "- " + checked + " em and ideographic space"},
      {"- [ ]\xE2\x80\x8Bzero width", "- " + unchecked + " \xE2\x80\x8Bzero width"},
      {"- [ ]\v vertical tab", "- " + unchecked + " \v vertical tab"},
      {"- [x] invalid \xFF byte", "- [x] invalid \xFF byte"},
      {"-[ ] a", "-[ ] a"},
      {"+ [ ] a", "+ [ ] a"},
      {"1. [ ] a", "1. [ ] a"},
      {"- [] a", "- [] a"},
      {"- [  ] a", "- [  ] a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markdownCheckboxesToHTML(c.line), c.result) << c.line;
  }
}

TEST(Checkboxes, KeepsLinesAndOtherText) {
  // Blank lines and the final line feed have to survive the pass; the last check below shows that
  // none is added where the text ends without one.
  EXPECT_EQ(markdownCheckboxesToHTML("a\n- [x] b\n\n* [ ] c\n"),
            "a\n- <input type=\"checkbox\" checked disabled> b\n\n"
            "* <input type=\"checkbox\" disabled> c\n");
  EXPECT_EQ(markdownCheckboxesToHTML(""), "");
  // Lines with a "[" that are no task lines, before, between and after them.
  EXPECT_EQ(markdownCheckboxesToHTML("[a] [b]\n- [ ] c [d]\nx\n[e]\n- [x] f"),
            "[a] [b]\n- <input type=\"checkbox\" disabled> c [d]\nx\n[e]\n"
            "- <input type=\"checkbox\" checked disabled> f");
}

// The offset may be negative, which moves headings up.
struct ShiftCase {
  std::string html;
  int offset;
  std::string result;
};

TEST(HeadingShift, MovesHeadingTags) {
  // Levels stay within 1 to 6: h6 by 3 would be 9 and stays 6, h2 by -2 would be 0 and becomes 1.
  // A moved tag gets a lower-case name, but the rest of it is kept, as the blank in "</h2 >"
  // shows. Tags that merely begin with an h, and the self-closing "<h1/>", are left alone.
  const ShiftCase cases[] = {
      {"<h1>", 3, "<h4>"},
      {"</h2>", 3, "</h5>"},
      {"<H3 class=\"x\">", 3, "<h6 class=\"x\">"},
      {"<h6>", 3, "<h6>"},
      {"<hr><head><h1/>", 3, "<hr><head><h1/>"},
      {"<h2><h1>", -2, "<h1><h1>"},
      {"a<h1 id=\"s\">S</h1>b</H1 >", 1, "a<h2 id=\"s\">S</h2>b</h2 >"},
      {"<<h1>", 1, "<<h2>"},
  };
  for (const auto& c : cases) {
    // The function takes the offset first, the reverse of the field order in ShiftCase.
    EXPECT_EQ(offsetHTags(c.offset, c.html), c.result) << c.html << " by " << c.offset;
  }
}

}  // namespace
}  // namespace description
