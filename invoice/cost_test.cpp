// The description pipeline's cost grows linearly with its input, also for
// input written to make it grow faster. Times are only compared with each
// other within one run: an input ten times as large may take at most 15
// times as long, and a hostile input at most a few times as long as an
// ordinary description of the same size.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "description/description.hpp"
#include "description/markdown.hpp"
#include "invoice/duration.hpp"
#include "invoice/issue.hpp"
#include "tests/support/cputime.hpp"

namespace invoice {
namespace {

constexpr size_t kSmallSize = 16 * 1024;
constexpr size_t kLargeSize = 10 * kSmallSize;
constexpr double kGrowthLimit = 15;
constexpr double kHostileLimit = 5;

// unit repeated to at least size bytes, between head and tail.
std::string Repeated(std::string_view unit, size_t size, std::string_view head = "",
                     std::string_view tail = "") {
  std::string text(head);
  while (text.size() + tail.size() < size) text += unit;
  text += tail;
  return text;
}

// Units that repeat: a unit and its number, for inputs that vary.
std::string Numbered(const std::function<std::string(size_t)>& unit, size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += unit(i);
  return text;
}

// What issues hold: headings, prose with emphasis, links and code, lists,
// a table, a code block, a quote, and now and then raw HTML with an
// attribute, which takes the description through the sanitizer.
std::string Benign(size_t size) {
  return Numbered(
      [](size_t i) {
        std::string n = std::to_string(i);
        std::string part =
            "## Part " + n + "\n\nThe export of the \"monthly\" report failed when " +
            "a customer had *no* open items -- see https://git.example.com/a/" + n +
            " and the [notes](https://wiki.example.com/x). Call `build()` once.\n\n" +
            "- [x] Reproduce it\n- [ ] Ask **support**\n\n| a | b |\n|:--|--:|\n" +
            "| 1 | 2 |\n\n```sql\nSELECT 1;\n```\n\n> Quoted... text (c) 1/2.\n\n";
        if (i == 0) part = "```info\nduration: 1h 30min\n```\n" + part;
        if (i % 10 == 0)
          part += "<details open><summary>Log</summary>\n\n<kbd>F5</kbd>\n\n</details>\n\n";
        return part;
      },
      size);
}

// A description's way through the document: the description pipeline, and
// before it the clean-up patterns that read the duration and remove the
// info block.
void Render(const std::string& markdown) { description::ToHTML(markdown, 3); }
void CleanUp(const std::string& body) {
  Issue i;
  i.Body = body;
  (void)ExtractDuration(body);
  (void)i.CleanBody();
}
void Document(const std::string& body) {
  CleanUp(body);
  Render(body);
}

struct Hostile {
  const char* name;
  std::function<std::string(size_t)> make;
  void (*run)(const std::string&) = Render;
};

const Hostile kHostile[] = {
    // Headings and their identifiers.
    {"repeated headings", [](size_t n) { return Repeated("# a\n", n); }},
    {"headings taking each other's suffixes",
     [](size_t n) {
       return Numbered([](size_t i) { return "# a " + std::to_string(i % 50) + "\n# a\n"; }, n);
     }},
    {"one long heading", [](size_t n) { return Repeated("a*b*c ", n, "# "); }},
    // Nesting, in Markdown and in raw HTML.
    {"nested list items, then raw HTML",
     [](size_t n) { return Repeated("- ", n, "", "<b>x</b>"); }},
    {"nested quotes, then raw HTML", [](size_t n) { return Repeated(">", n, "", "<b>x</b>"); }},
    {"nested quotes over lines",
     [](size_t n) {
       return Numbered([](size_t i) { return std::string(i % 200, '>') + " a\n"; }, n);
     }},
    {"nested list items over lines",
     [](size_t n) {
       return Numbered([](size_t i) { return std::string(2 * (i % 300), ' ') + "- a\n"; }, n);
     }},
    {"nested divs", [](size_t n) { return Repeated("<div>", n); }},
    {"nested spans in a paragraph", [](size_t n) { return Repeated("<span>", n, "a "); }},
    {"nested formatting", [](size_t n) { return Repeated("<b><i>", n, "a "); }},
    {"unclosed table cells", [](size_t n) { return Repeated("<table><tr><td>", n); }},
    // Inline constructs.
    {"backtick runs of every length",
     [](size_t n) {
       return Numbered([](size_t i) { return std::string(i % 100 + 1, '`') + "a"; }, n);
     }},
    {"one backtick run", [](size_t n) { return Repeated("`", n); }},
    {"emphasis openers", [](size_t n) { return Repeated("*a ", n); }},
    {"emphasis closers", [](size_t n) { return Repeated(" a*", n); }},
    {"emphasis inside words", [](size_t n) { return Repeated("a*b*c\n", n); }},
    {"nested emphasis inside words",
     [](size_t n) { return Repeated("*a", n, "", Repeated("a*", n / 2)); }},
    {"underscores", [](size_t n) { return Repeated("_a", n); }},
    {"strikethrough runs", [](size_t n) { return Repeated("~a~~b", n); }},
    {"opening brackets", [](size_t n) { return Repeated("[", n); }},
    {"link openers", [](size_t n) { return Repeated("[a](", n); }},
    {"image openers", [](size_t n) { return Repeated("![", n); }},
    {"nested links", [](size_t n) { return Repeated("[a", n, "", Repeated("](b)", n / 2)); }},
    {"link reference definitions",
     [](size_t n) {
       return Numbered([](size_t i) { return "[r" + std::to_string(i) + "]: /u\n"; }, n);
     }},
    {"references to one definition", [](size_t n) { return Repeated("[r] ", n, "[r]: /u\n\n"); }},
    {"undefined references", [](size_t n) { return Repeated("[r][s] ", n); }},
    {"math delimiters", [](size_t n) { return Repeated("$a", n); }},
    {"character references", [](size_t n) { return Repeated("&amp;&#65;&bogus;", n); }},
    {"raw tags left open", [](size_t n) { return Repeated("<a ", n); }},
    // Blocks.
    {"wide table",
     [](size_t n) { return Repeated("|a", n / 2, "", "|\n" + Repeated("|-", n / 2) + "|\n"); }},
    {"many table rows", [](size_t n) { return Repeated("|a|b|\n", n, "|a|b|\n|-|-|\n"); }},
    {"definition lists", [](size_t n) { return Repeated("Term\n: def *a\n", n); }},
    {"task lists", [](size_t n) { return Repeated("- [ ]    \t \n", n); }},
    {"blocks right after paragraph lines",
     [](size_t n) { return Repeated("P\n    c\n3. x\n| a |\n|-|\n", n); }},
    {"lines of a long paragraph", [](size_t n) { return Repeated("a\n", n); }},
    {"fences", [](size_t n) { return Repeated("```\n", n); }},
    // Bare addresses.
    {"bare addresses", [](size_t n) { return Repeated("http://a.ch ", n); }},
    {"address closing parentheses", [](size_t n) { return Repeated(")", n, "http://a.ch/"); }},
    {"address opening parentheses", [](size_t n) { return Repeated("(", n, "http://a.ch/"); }},
    {"schemes without addresses", [](size_t n) { return Repeated("http://", n); }},
    {"colons", [](size_t n) { return Repeated(":", n, "mailto"); }},
    // The heading shift.
    {"heading tags", [](size_t n) { return Repeated("<h1 a", n); }},
    // The clean-up patterns.
    {"info block openers", [](size_t n) { return Repeated("```info", n); }, CleanUp},
    {"an info block without its end",
     [](size_t n) { return Repeated("duration: 1h ", n, "```info\n"); }, CleanUp},
    {"a long duration",
     [](size_t n) { return Repeated("1h 2min ", n, "```info\nduration: ", "\n```"); }, CleanUp},
    {"duration keys", [](size_t n) { return Repeated("duration:", n, "```info\n", "```"); },
     CleanUp},
    {"fences after the block",
     [](size_t n) { return Repeated("```a\n", n, "```info\nduration: 1h\n```\n"); }, CleanUp},
    {"invalid UTF-8 after the block",
     [](size_t n) { return Repeated("\xFF a ", n, "```info\nduration: 1h\n```\n"); }, CleanUp},
    {"invalid UTF-8 in the block",
     [](size_t n) { return Repeated("\xFF ", n, "```info\n", "```\nx"); }, CleanUp},
};

using testing_support::ThreadSeconds;

// Writes over more memory than the caches hold, so that every run starts
// from memory as a large input does.
void EvictCaches() {
  static std::vector<char> memory(32 << 20);
  static char round = 0;
  std::fill(memory.begin(), memory.end(), ++round);
}

// The fastest of 5 to 30 runs of run, as many as take 50 ms, in seconds.
double Seconds(void (*run)(const std::string&), const std::string& input) {
  double best = 1e9;
  double spent = 0;
  for (int n = 0; n < 5 || (n < 30 && spent < 0.05); ++n) {
    EvictCaches();
    const double begin = ThreadSeconds();
    run(input);
    const double took = ThreadSeconds() - begin;
    best = std::min(best, took);
    spent += took;
  }
  return best;
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class Cost : public testing::TestWithParam<Hostile> {};

TEST_P(Cost, GrowsLinearly) {
  // Memory that the allocator hands back to the system costs page faults on
  // its next use, which the small input's never does.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  const Hostile& h = GetParam();
  static const double benignTime = Seconds(Document, Benign(kLargeSize));
  const std::string small = h.make(kSmallSize);
  const std::string large = h.make(kLargeSize);
  // Other work on the machine can slow a run down; a cost that grows too fast
  // fails every time, so a ratio over the limit is measured again.
  double growth = 1e9;
  double hostility = 1e9;
  for (int attempt = 0; attempt < 5 && (growth >= kGrowthLimit || hostility >= kHostileLimit);
       ++attempt) {
    const double smallTime = Seconds(h.run, small);
    const double largeTime = Seconds(h.run, large);
    growth = std::min(growth, largeTime / smallTime);
    hostility = std::min(hostility, largeTime / benignTime);
  }
  EXPECT_LT(growth, kGrowthLimit) << "time for " << large.size() << " bytes over " << small.size();
  EXPECT_LT(hostility, kHostileLimit)
      << "time over that of an ordinary description in the document";
}

INSTANTIATE_TEST_SUITE_P(Description, Cost, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& instance) {
                           std::string name = instance.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace invoice
