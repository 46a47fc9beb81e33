// Renders a fixed, generated corpus of descriptions and documents and prints
// one line of hashes per input, so that two builds can be compared byte for
// byte: build both, run both, diff the outputs. Everything is deterministic:
// a fixed seed, a fixed clock and a fixed random source for the QR reference.
//
//   render_corpus [count]       hashes of count random inputs besides the fixed ones
//   render_corpus --show <n>    input n and its renderings in full
//   render_corpus -             standard input and its renderings in full
//   render_corpus --documents   the documents in full, one after the other
//   render_corpus --fixture <n> <from> <to>
//                               the corpus's inputs as billable issues, closed from to
//                               hours ago (default 1 to 24), a fixture of the stand-in tracker
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/descriptions.hpp"
#include "description/description.hpp"
#include "description/markdown.hpp"
#include "description/mdrender.hpp"
#include "description/sanitize.hpp"
#include "invoice/document.hpp"
#include "platform/jsonwrite.hpp"

namespace {

using namespace invoice;

// Inputs of the unit tests and the constructs they stand for, the pieces
// random descriptions are made of.
constexpr std::array<std::string_view, 111> kSnippets = {
    "# Setup",
    "#Setup",
    "## Notes\n## Notes\nNotes\n-----\n## Notes 1",
    "## Fix *the* `x_y`  bug!",
    "### Straße Ünï 2",
    "# ---",
    "# Setup {#install}\n# *Run* {#run}",
    "# A {#b c}",
    "# a\n# a 1\n# a\n# a-1\n# A",
    "a -- b --- c. Wait... Wait. . .",
    "(c) (C) (r) (R) (tm) (TM) (x)",
    "\"Hi,\" she said, 'it's (\"q\")'",
    "1/2 of 12/2025, not 1/2/2025 or a1/2 (3/4)",
    "`a -- \"b\"` <span title=\"a--b\">\"x\"</span> https://a.ch/x--y",
    "```\n\"a\" -- 1/2\n```",
    "[a](http://x.ch) [b](#top) [c](/p) [d](//h.ch) [e](./r) [f](../r) [g]()",
    "[a](http://x.ch?a=1&amp;b \"T & c\")",
    "see HTTP://X.ch/a. file:///etc/x, mailto:a@b.ch and ftp://f.ch/x",
    "(http://localhost:8080/a_(b)) xhttp://no.ch",
    "www.example.com a@b.ch",
    "![a \"b\"](https://i.ch/x.png \"t\")",
    "foo*bar*baz **a**b *c*d_e_ __f__g",
    "*a*, **b**. _c_ ***d*** *e* f",
    "~~gone~~ ~one~ H~2~O",
    "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |",
    "```go extra\nif a < b {}\n```\n~~~\nx\n~~~\n\n    indented",
    "$x^2 < 1$ and\n\n$$\na\nb\n$$",
    "Term\n: one\n:\ttwo\ncont\nNext\n: three\n\nMore\n: four",
    "Term *a\n: b*",
    "a  \nb\\\nc\nd",
    "p\n- item\n> quote\n```\ncode\n```\n# Head\n***",
    "3. a\n4. b",
    "<div>raw</div>\n\nx <b>y</b>",
    "&copy; &#65; \\*a\\* a < b",
    "- [x] Done\n* [ ] Open\n  * [X]   Big step",
    "```\n- [x] a\n```",
    "# T\r\n\r\n- [x] a\r\n- b\rc",
    "Para\n| a | b |\n|---|---|\n| 1 | 2 |",
    "Para\n    code\nmore",
    "Para\n3. three\n4. four",
    "Para\n1. one",
    "- a\n- b\n  1. c\n  2. d\n\n3. e\n4. f\n\n+ g",
    "- [x] Done\n* [ ] Open\n  * [X]   Big step\n- [ ]\n-\t[ ]\xC2\xA0nbsp",
    "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | `x|y` | **3** | [l](https://l.ch) |",
    "``` a&amp;b\nq\n```\n``` &#32;x\nq\n```",
    "[a](http://x.ch) [h](/\\evil.ch)",
    "[t](http://x.ch \"Title & co\") [r]\n\n[r]: https://r.ch 'T'",
    "[j](javascript:alert(1)) [J](JaVaScRiPt:x) [e](&#106;avascript:x) [t](java&#9;script:x)",
    "[f](file:///etc/passwd) [p](ftp://f.ch/x) [v](vbscript:x) [d](data:text/html,x) "
    "[m](mailto:a@b.ch) [q](http://x.ch?a=1&amp;b=2)",
    "![i](https://i.ch/x.png \"T\") ![d](data:image/png;base64,AA) ![j](javascript:x) "
    "![r](/x.png) ![h](//h.ch/x.png) ![t](data:text/html,x) "
    "[![in](http://i.ch/a.png)](http://l.ch)",
    "# Title {#x}![j](javascript:y)\n# [T {#y}](javascript:z)\n# T {#z}[](ftp://f.ch)",
    "Term\n: ![x](javascript:y) *b*\n\n- a\n  ![x](javascript:y)\n  - b\n- c\n  [](ftp://x)\n  - d",
    "<https://auto.ch/> <mailto:x@y.ch>",
    "&copy; &#65; &#x41; &nbsp; &amp; &lt; &hellip; &eacute; &foo; &#128; &#1;",
    "Ünïcödé ß € \xF0\x9D\x84\x9E, tab\tform\ffeed",
    "<div>raw</div>\n\nx <b onclick=\"y()\">y</b> <script>alert(1)</script>",
    "- [x] <span class=\"payer\">p</span>",
    "<div style=\"p\n\n![x](//h.ch/x.png)\n> ``a ` b\n\n- [ ] *a*\n\n#Setup",
    "[e](http://x.ch/&eacute;) ![u](http://i.ch/&#128;.png)\n```&auml;\nq\n```",
    "bad \xFF bytes, \xC0\xAF overlong, \xED\xA0\x80 surrogate",
    "controls \x01\x7F \xC2\x85 \xEF\xBF\xBF",
    "[see https://x.ch/a y](http://b.ch)",
    "**[a <http://x.ch> b](javascript:y)**",
    "**a http://a.b/*>c** d",
    "*a http://a.b/_ b* c",
    "Term *a\n: b*\n\nT\n: d",
    "<details><summary>More</summary>\n\n<div>raw</div>\n\n</details>",
    "---\n\nline  \nbreak\n",
    "> a\n> > b\n> > > c\n\nd",
    "- a\n  - b\n    - c\n      - d",
    "<b>x</b>",
    "<p>a<table><tr><td>b</td></tr></table>",
    "<pre>\n\nx</pre>",
    "<img src=\"https://i.ch/x.png\" alt=\"&quot;><script>alert(1)</script>\">",
    "<b><i>x</b>y</i>",
    "``` code ``` `` a ` b `` `unclosed",
    "[a]: http://a.ch\n[b]: http://b.ch \"t\"\n\n[a] [b] [c] [a][b]",
    "Setext\n===\nOther\n---",
    "1) a\n2) b\n\n10. ten",
    "a\\\n",
    "   # indented heading\n    # code",
    "<!-- comment -->\n\n<?pi ?>\n\n<![CDATA[x]]>",
    "| only |\n|---|",
    "|a|\n|-|\n|1|\n|2|3|",
    "$$ x $$ $a$b $ c $",
    "\\(x\\) \\[y\\] \\$",
    "a_b_c __init__ _x_",
    "\t- tab\n\t\tcode",
    "Term\n\n: spaced",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\xA0",
    "h~~a~~b ~~ ~~ ~~a ~~b",
    "mailto:x@y.ch, https://a.ch/(x)) https://a.ch/x_",
    "<span>*a*</span> <a href=\"x\">b</a>",
    "[a](<b c>) [d](e 'f') [g](h (i))",
    "* * *\n- - -\n___",
    "&#0; &#xD800; &#x110000; &#9999999999;",
    // Raw HTML of plain tags, nested as written with the Markdown around it or not.
    "<details><summary>Log</summary>\n\nPress <kbd>F5</kbd>.\n\n</details>",
    "<div>\n<div>a</div>\n\n- b <sup>2</sup>\n- <div>c</div> d\n\n</div>",
    "a <b><i>x</i></b><br>y <code>z</code> *<em>e</em>* | <span>s</span>",
    "| a | b |\n|---|---|\n| <kbd>x</kbd> | <div>y</div> |",
    "> <figure>\n> <figcaption>F</figcaption>\n> </figure>",
    "<kbd>\n\ntext\n\n</kbd> <kbd>\n\nfoo</kbd>",
    "[<b>x</b>](//h.ch) foo*<b>x</b>*bar <mark>m</mark>",
    "<b>a\n\nb</b> <b>a\nb</b> Term <kbd>a\n: b</kbd>",
    "*a <b>b* c</b> <b><i>x</b></i> x </b> y",
    "- <div>\n- b\n\n> <div>\n\n</div>",
    "a <div>b</div> c *a <div>b</div>*\n\n<b>\n\n<div>x</div>\n\n</b>",
    "<B>x</B> <br/> <br /> </br> <b class=\"x\">y</b> <h2>a</h2>",
    "<details>\n\"q\" & 'a' + b\n</details>\n\n<div>a > b</div>",
    "# Title <kbd>K</kbd>\n<details>\n<summary>S</summary>\n<div>\n\n## In\n\n</div>",
    "|\n|\n|---\n<b>|</b>\n\n`\n|\n---|",
};

// A deterministic generator (splitmix64), the same in every build.
struct Random {
  uint64_t state;
  uint64_t next() {
    // The addition and the multiplications wrap modulo 2^64, as unsigned arithmetic guarantees, so
    // compilers and platforms agree on the numbers. The state itself only steps by a constant; the
    // shifts and multiplications mix a copy of it.
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // From 0 to n - 1; n must not be 0, which would divide by zero. The callers pass constants or
  // the sizes of arrays that are not empty.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

// Drawn byte by byte. The two bytes of the ä are separate entries, so they mostly land apart and
// give invalid UTF-8; a, the space and the newline occur more than once and come up more often.
constexpr std::string_view kAlphabet = "aab c1234 \n\n\t*_`~[]()<>!#-+:|$\\&;.'\"/{}=xyz\xC3\xA4\r";
// Opening and closing halves are separate tokens, so a link or a tag is completed only by chance
// and unfinished constructs are common.
constexpr std::array<std::string_view, 28> kTokens = {
    "# ",      "## ",   "- ",     "* ",  "1. ",  "3. ",    "> ",
    "    ",    "```",   "~~",     "**",  "_",    "[a](",   "](#x)",
    "http://", "<div>", "</div>", "<b>", "</b>", "| a |",  "|---|",
    ": ",      "{#id}", "&amp;",  "$",   "\\",   "- [x] ", "<a href=\"javascript:x\">"};
// img and input are void elements, but RandomHTML treats them like the others and may write an end
// tag for them.
constexpr std::array<std::string_view, 14> kTags = {
    "div", "b", "span", "p", "a", "td", "table", "ul", "li", "script", "img", "pre", "em", "input"};
constexpr std::array<std::string_view, 8> kAttributes = {
    " class=\"math inline\"", " href=\"https://a.ch\"",
    " onclick=\"x()\"",       " style=\"x\"",
    " src=\"javascript:y\"",  " id=\"a\"",
    " type=\"checkbox\"",     ""};

// Strings together one to eight parts. A quarter of them, on average, are whole snippets, a
// quarter are single characters and half are runs of tokens, because draws 2 and 3 both reach the
// default case. The order of the draws is part of the result: one draw more or less changes what
// is generated after it from the same r.
std::string RandomMarkdown(Random& r) {
  std::string md;
  size_t parts = 1 + r.below(8);
  for (size_t i = 0; i < parts; ++i) {
    switch (r.below(4)) {
      case 0:
        md += kSnippets[r.below(kSnippets.size())];
        break;
      case 1:
        for (size_t n = r.below(40); n > 0; --n) md += kAlphabet[r.below(kAlphabet.size())];
        break;
      default:
        // One to twelve tokens. Filler text follows one in three and a line break one in four, so
        // that block markers also land at the start of a line.
        for (size_t n = 1 + r.below(12); n > 0; --n) {
          md += kTokens[r.below(kTokens.size())];
          if (r.below(3) == 0) md += "word";
          if (r.below(4) == 0) md += '\n';
        }
        break;
    }
    // A blank line, a line break or a space, a third of the time each: the second draw happens
    // only when the first is not 0, and splits the other two thirds in half.
    md += r.below(3) == 0 ? "\n\n" : r.below(2) == 0 ? "\n" : " ";
  }
  return md;
}

// Takes 1 to 30 random steps and keeps the open tags on a stack, so that an end tag written here
// matches the innermost open one. Tags left on the stack at the end stay unclosed, and snippets
// may bring tags the stack does not know.
std::string RandomHTML(Random& r) {
  std::string html;
  std::vector<std::string_view> open;
  for (size_t n = 1 + r.below(30); n > 0; --n) {
    switch (r.below(5)) {
      case 0:
      case 1: {
        std::string_view tag = kTags[r.below(kTags.size())];
        html += '<';
        html += tag;
        html += kAttributes[r.below(kAttributes.size())];
        html += '>';
        open.push_back(tag);
        break;
      }
      case 2:
        if (!open.empty()) {
          html += "</";
          html += open.back();
          html += '>';
          open.pop_back();
        }
        break;
      case 3:
        html += kSnippets[r.below(kSnippets.size())];
        break;
      default:
        html += r.below(2) == 0 ? "text \"q\" -- a&amp;b " : "\n\n";
        break;
    }
  }
  return html;
}

// All inputs: the fixed ones first, then count random ones.
std::vector<std::string> Corpus(size_t count) {
  std::vector<std::string> all;
  // The position in the result is the number that is printed and that --show takes: 0 to 110 are
  // the snippets, 111 to 310 the issue descriptions, 311 to 330 the document descriptions, and the
  // random ones start at 331. A snippet added or removed shifts the numbers after it and changes
  // the random picks as well.
  for (std::string_view s : kSnippets) all.emplace_back(s);
  for (int n = 0; n < 200; ++n) all.push_back(bench::issueDescription(n));
  for (int n = 0; n < 20; ++n) all.push_back(bench::documentDescription(n));
  // One generator serves all random inputs in turn, so a larger count only appends: the first 3000
  // are the same with a count of 3000 or 5000.
  Random r{42};
  for (size_t i = 0; i < count; ++i) {
    // Of eight inputs in a row, five are plain random Markdown, two are Markdown with bytes
    // removed and one, with i % 8 == 2, is random HTML.
    switch (i % 4) {
      case 0:
        all.push_back(RandomMarkdown(r));
        break;
      case 1: {
        // Without raw HTML and controls, the writer's own path.
        std::string md = RandomMarkdown(r);
        std::erase_if(md, [](char c) { return c == '<' || c == '\r' || c == '\x01'; });
        all.push_back(std::move(md));
        break;
      }
      default:
        all.push_back(i % 8 == 2 ? RandomHTML(r) : RandomMarkdown(r));
        break;
    }
  }
  return all;
}

// FNV-1a with 64 bits: the byte is mixed in first, then the product wraps modulo 2^64. The loop
// variable is unsigned because a signed char would extend a byte such as 0xC3 with one bits and
// change the hash between platforms. An empty text gives the start value.
uint64_t Fnv(std::string_view s) {
  uint64_t h = 0xCBF29CE484222325;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001B3;
  return h;
}

// One input rendered by several routes, so that differing hashes narrow down a change: with md
// equal and sanitized different, it lies in offsetHTags or sanitizeHTML.
struct Rendering {
  std::string md;                 // mdToHTML
  std::string description;        // descriptionHTML with the document's offset
  description::Fragment written;  // the writer with the allowlist and the offset
  std::string sanitized;          // sanitizeHTML of offsetHTags of md
};

Rendering Render(std::string_view input) {
  Rendering out;
  out.md = description::mdToHTML(input);
  out.description = description::ToHTML(input, 3);
  // Checkboxes are replaced before the writer sees the text. The offset of 3 is the same in all
  // renderings but md, which has none.
  out.written = description::renderMarkdown(description::markdownCheckboxesToHTML(input),
                                            {.allowlist = true, .headingOffset = 3});
  out.sanitized = description::sanitizeHTML(description::offsetHTags(3, out.md));
  return out;
}

// A document of the given descriptions, made at a fixed moment with a fixed
// QR reference.
std::string DocumentOf(const std::vector<std::string>& bodies) {
  qrbill::Party creditor;
  creditor.Name = "Muster Software GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  qrbill::Party debtor;
  debtor.Name = "Beispiel <AG> & Co";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
  platform::Time fixed = platform::FromCivil({2025, 3, 5, 14, 7, 9, 0}, std::chrono::hours(1));
  std::vector<invoice::Issue> issues;
  for (size_t i = 0; i < bodies.size(); ++i) {
    invoice::Issue is;
    is.Index = static_cast<int64_t>(i + 1);
    is.Title = "Issue <" + std::to_string(i) + "> & more";
    is.Body = bodies[i];
    is.Duration = std::chrono::minutes(static_cast<int64_t>(7 * i + 20));
    is.Closed = fixed;
    is.Repository = "acme-web";
    issues.push_back(std::move(is));
  }
  qrbill::ReferenceSource source{[fixed] { return fixed; },
                                 [] {
                                   return std::array<std::uint8_t, 2>{0x12, 0x34};
                                 }};
  const invoice::Period period{
      .First = platform::FromCivil({2025, 2, 5, 14, 7, 9, 0}, std::chrono::hours(1)),
      .Last = fixed};
  const auto r = invoice::NewReport(
      std::move(issues), creditor, &debtor, 120, period, {}, [fixed] { return fixed; }, source);
  // A failure becomes the document's text, so a build that fails where another succeeds shows up
  // as a different hash and the run goes on.
  if (!r) return "error: " + r.error().message;
  auto html = invoice::ToHTML(*r);
  return html ? *html : "error: " + html.error().message;
}

// {"acme/website": [...], "acme/api": [...]}: the inputs as closed issues,
// each with a duration, closed from to hours ago.
std::string Fixture(const std::vector<std::string>& inputs, size_t from, size_t to) {
  std::string out = "{";
  // Inputs go to the two repositories in turn: even i to the first, odd i to the second. As number
  // is i + 1, the first holds 1, 3, 5 and the second 2, 4, 6.
  for (const int repo : {0, 1}) {
    out += repo == 0 ? "\"acme/website\": [" : "], \"acme/api\": [";
    for (size_t i = static_cast<size_t>(repo); i < inputs.size(); i += 2) {
      // The lists begin with i at 0 and 1, so this puts a comma before every entry but the first
      // of its list.
      if (i > 1) out += ",";
      // Hours start at from and wrap: 1 and 24 give a span of 23, so input 0 gets 1, input 22 gets
      // 23 and input 23 gets 1 again. With from above to, min makes the difference 0 instead of
      // letting it wrap, and max makes the span 1, so that every issue gets from and nothing
      // divides by zero.
      out += fmt::format("\n{{\"number\": {}, \"hours_ago\": {}, \"title\": ", i + 1,
                         from + i % std::max<size_t>(to - std::min(from, to), 1));
      platform::AppendJSONString(out, "Issue <" + std::to_string(i) + "> & more");
      out += ", \"body\": ";
      platform::AppendJSONString(
          out, fmt::format("```info\nduration: {}min\n```\n{}", 15 + i % 200, inputs[i]));
      out += "}";
    }
  }
  return out + "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--fixture") {
    // strtoull gives 0 for text that is not a number; a count of 0 leaves the 331 fixed inputs.
    std::cout << Fixture(Corpus(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000),
                         argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1,
                         argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 24);
    return 0;
  }
  bool show = first == "--show";
  const bool documents = first == "--documents";
  size_t count = 3000;
  if (!show && !documents && argc > 1) count = std::strtoull(argv[1], nullptr, 10);
  size_t only = show && argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
  // A higher number needs a higher count: the default of 3000 ends at input 3330, so input 5000 is
  // reached with --show 5000 4670.
  if (show && argc > 3) count = std::strtoull(argv[3], nullptr, 10);
  std::vector<std::string> inputs;
  // Standard input is a single text, taken whole; only is still 0 here and selects it.
  if (first == "-") {
    show = true;
    inputs.emplace_back(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    inputs = Corpus(count);
  }
  if (show) {
    if (only >= inputs.size()) return 1;
    Rendering out = Render(inputs[only]);
    std::cout << "=== input\n"
              << inputs[only] << "\n=== mdToHTML\n"
              << out.md << "=== descriptionHTML\n"
              << out.description << "=== written (sanitized " << out.written.sanitized << ")\n"
              << out.written.html << "=== sanitizeHTML\n"
              << out.sanitized;
    return 0;
  }
  for (size_t i = 0; i < inputs.size() && !documents; ++i) {
    Rendering out = Render(inputs[i]);
    // The number at the start is what --show takes, so a line that differs between two builds
    // leads straight to the input in full.
    std::printf("%zu %016llx %016llx %016llx %d %016llx\n", i,
                static_cast<unsigned long long>(Fnv(out.md)),
                static_cast<unsigned long long>(Fnv(out.description)),
                static_cast<unsigned long long>(Fnv(out.written.html)), out.written.sanitized,
                static_cast<unsigned long long>(Fnv(out.sanitized)));
  }
  // Documents of 1, 10 and 50 issues from the inputs, in turn.
  size_t next = 0;
  // Together the six documents take inputs 0 to 121, without repeating one: the second document of
  // 1 issue gets input 61, not 0. All of them are fixed inputs, so the documents do not depend on
  // count.
  for (size_t size : {1, 10, 50, 1, 10, 50}) {
    std::vector<std::string> bodies;
    for (size_t i = 0; i < size; ++i) bodies.push_back(inputs[next++ % inputs.size()]);
    const std::string document = DocumentOf(bodies);
    if (documents) {
      std::printf("=== document %zu\n%s\n", size, document.c_str());
      continue;
    }
    // The same document with its QR image left out, for builds that encode
    // the same image into other PNG bytes.
    std::string masked = document;
    if (const size_t at = masked.find("data:image/png;base64,"); at != std::string::npos) {
      masked.erase(at, masked.find('"', at) - at);
    }
    // When only the second hash matches between two builds, they differ just in the image bytes
    // cut out above.
    std::printf("document %zu %016llx %016llx\n", size,
                static_cast<unsigned long long>(Fnv(document)),
                static_cast<unsigned long long>(Fnv(masked)));
  }
  return 0;
}
