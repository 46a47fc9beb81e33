#include "platform/htmltemplate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using testing::HasSubstr;

enum Name : size_t { kName, kCity, kPerson, kPeople, kTags, kEmpty, kYes, kNo, kBlank, kNested };
constexpr std::array<std::string_view, 10> kNames = {"name",  "city", "person", "people", "tags",
                                                     "empty", "yes",  "no",     "blank",  "nested"};

// A record of a few named values, looked up one after the other.
struct Fields final : TemplateRecord {
  std::vector<std::pair<size_t, TemplateValue>> values;
  TemplateValue Get(size_t name) const override {
    for (const auto& [n, v] : values) {
      if (n == name) return v;
    }
    return {};
  }
};

struct Values final : TemplateList {
  std::vector<TemplateValue> items;
  size_t size() const override { return items.size(); }
  TemplateValue Item(size_t i) const override { return items[i]; }
};

// The data every case renders: texts, a record, lists of records and texts,
// an empty list, true, false and an empty text.
class Data {
 public:
  Data() {
    ann_.values = {{kName, TemplateValue::Text("Ann")}, {kCity, TemplateValue::Text("Bern")}};
    a_.values = {{kName, TemplateValue::Text("A")}};
    b_.values = {{kName, TemplateValue::Text("B")}};
    people_.items = {TemplateValue::Of(a_), TemplateValue::Of(b_)};
    tags_.items = {TemplateValue::Text("x"), TemplateValue::Text("<y>")};
    c_.values = {{kName, TemplateValue::Text("C")}, {kTags, TemplateValue::Of(tags_)}};
    nested_.items = {TemplateValue::Of(c_), TemplateValue::Of(a_)};
    root_.values = {
        {kName, TemplateValue::Text("Tom & <Jerry> \"'+")},
        {kPerson, TemplateValue::Of(ann_)},
        {kPeople, TemplateValue::Of(people_)},
        {kTags, TemplateValue::Of(tags_)},
        {kEmpty, TemplateValue::Of(empty_)},
        {kYes, TemplateValue::Bool(true)},
        {kNo, TemplateValue::Bool(false)},
        {kBlank, TemplateValue::Text("")},
        {kNested, TemplateValue::Of(nested_)},
    };
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  const TemplateRecord& root() const { return root_; }

 private:
  Fields ann_, a_, b_, c_, root_;
  Values people_, tags_, empty_, nested_;
};

std::string Render(std::string_view text, const TemplateRecord& record,
                   std::span<const Template::Partial> partials = {}) {
  auto compiled = Template::Compile(text, kNames, partials);
  EXPECT_TRUE(compiled) << text << ": " << compiled.error().message;
  std::string out = "…";
  if (compiled) compiled->Render(record, out);
  return out.substr(std::string_view("…").size());
}

TEST(Template, RendersFieldsAndSections) {
  const struct {
    const char* text;
    const char* rendered;
  } cases[] = {
      // Escaped, raw and the outside of a tag as it stands.
      {"<p>{{name}}</p>", "<p>Tom &amp; &lt;Jerry&gt; &#34;&#39;&#43;</p>"},
      {"{{{name}}}|{{& name }}", "Tom & <Jerry> \"'+|Tom & <Jerry> \"'+"},
      {"{ {{ city }} }", "{  }"},
      {"a{{! a comment }}b", "ab"},
      // Dotted names, and names that the inner record lacks from the outer.
      {"{{person.name}} in {{person.city}}", "Ann in Bern"},
      {"{{#person}}{{name}} | {{yes.name}}{{people.name}}{{/person}}", "Ann | "},
      {"{{#people}}{{name}}/{{person.city}} {{/people}}", "A/Bern B/Bern "},
      // Sections over lists, a record, truth values, texts and missing names.
      {"{{#people}}<{{name}}>{{/people}}", "<A><B>"},
      {"{{#tags}}[{{.}}]{{/tags}}", "[x][&lt;y&gt;]"},
      {"{{#person}}{{city}}{{/person}}", "Bern"},
      {"{{#yes}}y{{/yes}}{{#no}}n{{/no}}{{#city}}c{{/city}}", "y"},
      {"{{#blank}}({{.}}){{/blank}}{{#empty}}e{{/empty}}", "()"},
      {"{{#nested}}{{name}}:{{#tags}}{{.}}{{/tags}};{{/nested}}", "C:x&lt;y&gt;;A:x&lt;y&gt;;"},
      // Inverted sections: for false, an empty list and a missing name.
      {"{{^no}}a{{/no}}{{^empty}}b{{/empty}}{{^city}}c{{/city}}{{^yes}}d{{/yes}}"
       "{{^people}}e{{/people}}{{^blank}}f{{/blank}}",
       "abc"},
      // A line with a rendered section tag and blanks only is left out.
      {"a\n{{#people}}\n- {{name}}\n{{/people}}\nz", "a\n- A\n- B\nz"},
      {"a\n  {{#yes}}  \nb\n\t{{/yes}}\nz\n", "a\nb\nz\n"},
      {"{{#yes}}\r\nb\r\n{{/yes}}\r\n", "b\r\n"},
      {"{{#yes}}{{blank}}{{/yes}}\nz", "z"},
      {"{{#yes}}{{name}}{{/yes}}\n", "Tom &amp; &lt;Jerry&gt; &#34;&#39;&#43;\n"},
      // A section not rendered leaves its line, as it has always done.
      {"a\n{{#no}}\nx\n{{/no}}\nz", "a\n\nz"},
      {"a\n{{^people}}\nx\n{{/people}}\nz", "a\n\nz"},
      // A line of blanks without a section tag stays.
      {"a\n  \nz", "a\n  \nz"},
  };
  const Data data;
  for (const auto& c : cases) EXPECT_EQ(Render(c.text, data.root()), c.rendered) << c.text;
}

TEST(Template, Partials) {
  const std::array<Template::Partial, 2> partials = {{
      {.Name = "card", .Text = "<{{name}}>{{> city}}\n"},
      {.Name = "city", .Text = "{{#city}} in {{city}}{{/city}}"},
  }};
  const Data data;
  EXPECT_EQ(Render("{{#people}}{{> card}}{{/people}}{{#person}}{{>card}}{{/person}}", data.root(),
                   partials),
            "<A>\n<B>\n<Ann> in Bern\n");
}

TEST(Template, RefusesWhatItCannotRender) {
  const std::array<Template::Partial, 2> partials = {{
      {.Name = "self", .Text = "{{> self}}"},
      {.Name = "open", .Text = "{{#people}}"},
  }};
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a\n{{name", "line 2: tag not closed"},
      {"{{{name}}", "line 1: tag not closed"},
      {"{{}}", "line 1: empty tag"},
      {"{{ nmae }}", "line 1: unknown name nmae"},
      {"{{person.}}", "unknown name person."},
      {"{{#peple}}{{/peple}}", "unknown name peple"},
      {"{{#people}}\n{{name}}", "section people not closed"},
      {"x\n\n{{/people}}", "line 3: section people closed but not open"},
      {"{{#people}}{{#person}}{{/people}}{{/person}}", "section person closed by people"},
      {"{{> card}}", "unknown partial card"},
      {"{{> self}}", "nests too deep"},
      {"{{> open}}{{/people}}", "partial open: section people not closed"},
      {"{{=<% %>=}}", "delimiters cannot be changed"},
  };
  for (const auto& c : cases) {
    const auto compiled = Template::Compile(c.text, kNames, partials);
    ASSERT_FALSE(compiled) << c.text;
    EXPECT_THAT(compiled.error().message, HasSubstr(c.error)) << c.text;
  }
  // A name table with a hole names nothing.
  const std::array<std::string_view, 2> holes = {"name", ""};
  EXPECT_FALSE(Template::Compile("{{name.}}", holes));
  EXPECT_DEATH(BuiltInTemplate("page", "{{#people}}", kNames), "template page: .*not closed");
}

// Items rendered one by one with Section, put where Elsewhere left room, are
// the section rendered in place, with and without items.
TEST(Template, SectionsRenderedElsewhere) {
  const std::string_view text = "<ul>\n{{#people}}\n<li>{{name}}</li>\n{{/people}}\n</ul>\n";
  const auto page = Template::Compile(text, kNames);
  ASSERT_TRUE(page) << page.error().message;
  const auto item = page->Section("people");
  ASSERT_TRUE(item) << item.error().message;
  Fields a, b;
  a.values = {{kName, TemplateValue::Text("A & B")}};
  b.values = {{kName, TemplateValue::Text("C")}};
  using People = std::vector<const Fields*>;
  for (const People& people : {People{&a, &b}, People{}}) {
    Values list;
    for (const Fields* p : people) list.items.push_back(TemplateValue::Of(*p));
    Fields whole;
    whole.values = {{kPeople, TemplateValue::Of(list)}};
    std::string expected;
    page->Render(whole, expected);

    size_t at = 0;
    Fields around;
    around.values = {{kPeople, TemplateValue::Elsewhere(people.size(), at)}};
    std::string out;
    page->Render(around, out);
    std::string items;
    for (const Fields* p : people) item->Render(*p, items);
    out.insert(at, items);
    EXPECT_EQ(out, expected);
  }
  std::string out;
  item->Render(a, out);
  EXPECT_EQ(out, "<li>A &amp; B</li>\n");

  // Only a section on lines of its own can be rendered so.
  for (const char* loose : {"<ul>{{#people}}\n<li>{{name}}</li>\n{{/people}}\n",
                            "{{#people}}\n<li>{{name}}</li>{{/people}}\n",
                            "{{#yes}}\n{{/yes}}{{#people}}\nx\n{{/people}}\n"}) {
    const auto compiled = Template::Compile(loose, kNames);
    ASSERT_TRUE(compiled) << loose;
    const auto section = compiled->Section("people");
    ASSERT_FALSE(section) << loose;
    EXPECT_THAT(section.error().message, HasSubstr("does not stand on lines of its own"));
  }
  EXPECT_THAT(page->Section("tags").error().message, HasSubstr("no section tags"));
}

}  // namespace
}  // namespace platform
