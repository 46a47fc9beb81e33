#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform {

class TemplateRecord;
class TemplateList;

// What a name stands for while a template renders: nothing, a text, a truth
// value, a record of further names, a list, or a list whose items the caller
// renders elsewhere. A value refers to what it shows; it owns nothing.
class TemplateValue {
 public:
  enum class Kind : uint8_t { Absent, Text, Bool, Record, List, Elsewhere };

  TemplateValue() = default;
  static TemplateValue Text(std::string_view text);
  static TemplateValue Bool(bool value);
  static TemplateValue Of(const TemplateRecord& record);
  static TemplateValue Of(const TemplateList& list);
  // A list section of `items` items that the caller renders itself with
  // Template::Section: the render leaves their place empty, as though each
  // item wrote nothing, and sets `at` to that place in the output.
  static TemplateValue Elsewhere(size_t items, size_t& at);

  Kind kind() const { return kind_; }

 private:
  friend class TemplateRenderer;
  Kind kind_ = Kind::Absent;
  bool true_ = false;
  std::string_view text_;
  const TemplateRecord* record_ = nullptr;
  const TemplateList* list_ = nullptr;
  size_t items_ = 0;
  size_t* at_ = nullptr;
};

// A record whose values a template reads by name: `name` is the index of the
// name in the table the template was compiled with. A name the record does not
// have is Absent, and the template looks it up in the records around it.
class TemplateRecord {
 public:
  virtual TemplateValue Get(size_t name) const = 0;

 protected:
  ~TemplateRecord() = default;
};

// A list of values. The template asks for the items in order and is done with
// one before it asks for the next, so an item may live in the list until then.
class TemplateList {
 public:
  virtual size_t size() const = 0;
  virtual TemplateValue Item(size_t i) const = 0;

 protected:
  ~TemplateList() = default;
};

// A list of texts, read as {{#Lines}}{{.}}{{/Lines}}.
class TextList final : public TemplateList {
 public:
  explicit TextList(std::span<const std::string> texts) : texts_(texts) {}
  size_t size() const override { return texts_.size(); }
  TemplateValue Item(size_t i) const override { return TemplateValue::Text(texts_[i]); }

 private:
  std::span<const std::string> texts_;
};

// An HTML template in a subset of mustache, parsed once into literal, field
// and section steps: {{x}} writes the text x escaped with AppendEscapedHTML,
// {{{x}}} and {{&x}} unchanged; {{a.b}} reads b of the record a; {{#x}}…{{/x}}
// renders its body once for each item of a list, once within a record, a text
// or true, and not for false, an empty list or a missing name; {{^x}}…{{/x}}
// renders it just then; {{.}} is the item itself; {{> p}} stands for the
// partial p; {{! …}} is a comment. A line that holds a rendered section tag
// and nothing else but blanks is left out, line end and all.
class Template {
 public:
  struct Partial {
    std::string_view Name;
    std::string_view Text;
  };

  // Parses text, whose every name must be one of `names` (a record then finds
  // a name by its index there) and whose partials are among `partials`. Fails
  // with the place and the fault: "line 3: section Issues closed by Rows",
  // "line 1: unknown name Titel", "line 2: tag not closed".
  static Result<Template> Compile(std::string_view text, std::span<const std::string_view> names,
                                  std::span<const Partial> partials = {});

  // Appends the template rendered for the record to out.
  void Render(const TemplateRecord& record, std::string& out) const;

  // The body of the first section named `name`, which renders one of its items
  // on its own: appended to output that ends a line, the item being the only
  // record it sees. The section must stand on lines of its own, its body
  // ending a line, so that the items rendered one by one and put where a
  // TemplateValue::Elsewhere left room are the section rendered in place.
  // Fails when there is no such section or it does not stand so.
  Result<Template> Section(std::string_view name) const;

 private:
  friend class TemplateRenderer;
  friend class TemplateParser;
  struct Step;

  std::string text_;               // the literal texts, one after the other
  std::vector<Step> steps_;        // sections nest as ranges of steps
  std::vector<uint32_t> names_;    // the paths of the fields and sections
  std::vector<std::string> tags_;  // the section names, for Section
  bool item_ = false;              // a section's body, for one item
};

struct Template::Step {
  enum class Op : uint8_t { Literal, LineEnd, Escaped, Raw, Section, Inverted };
  Op op;
  // Literal and LineEnd: the text at text_[begin, begin + size). Fields and
  // sections: the path at names_[begin, begin + size); none is {{.}}.
  uint32_t begin;
  uint32_t size;
  // Sections: the step after the body; tags_[tag] is their name. Whether the
  // section stands on lines of its own.
  uint32_t end = 0;
  uint32_t tag = 0;
  bool standsAlone = false;
};

// Compiles a built-in template, which must compile: a fault is one of the
// build and ends the process, naming the template.
Template BuiltInTemplate(std::string_view name, std::string_view text,
                         std::span<const std::string_view> names,
                         std::span<const Template::Partial> partials = {});

}  // namespace platform
