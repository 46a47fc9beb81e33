/*
 * Compiles mustache-like text into a flat vector of steps and renders it by walking index ranges
 * of that vector. The parser copies literal text, name paths and section names into the template's
 * own buffers, so a compiled template does not depend on its source text, and it notes for each
 * section the step after its body. The renderer keeps a stack of values for name lookup and
 * remembers where the current output line starts, so that a line with nothing but section tags can
 * be cut off again. One section's steps can also be copied into a template of their own, for
 * callers who render items separately.
 */
#include "platform/htmltemplate.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/fatal.hpp"
#include "platform/htmlescape.hpp"

namespace platform {

TemplateValue TemplateValue::Text(std::string_view text) {
  TemplateValue v;
  v.kind_ = Kind::Text;
  v.text_ = text;
  return v;
}

TemplateValue TemplateValue::Bool(bool value) {
  TemplateValue v;
  v.kind_ = Kind::Bool;
  v.true_ = value;
  return v;
}

// Only the address is kept, so the record must outlive the value and the renders that use it.
TemplateValue TemplateValue::Of(const TemplateRecord& record) {
  TemplateValue v;
  v.kind_ = Kind::Record;
  v.record_ = &record;
  return v;
}

TemplateValue TemplateValue::Of(const TemplateList& list) {
  TemplateValue v;
  v.kind_ = Kind::List;
  v.list_ = &list;
  return v;
}

// The variable behind at is written when a plain section over this value is rendered. An inverted
// section, or a template that never reaches the name, leaves it as it was.
TemplateValue TemplateValue::Elsewhere(size_t items, size_t& at) {
  TemplateValue v;
  v.kind_ = Kind::Elsewhere;
  v.items_ = items;
  v.at_ = &at;
  return v;
}

namespace {

// Partials within partials: deeper is a partial that includes itself.
constexpr int kMaxPartialDepth = 8;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

size_t LineOf(std::string_view text, size_t at) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

}  // namespace

// Parses one text, or a partial within it, into the steps of a template.
class TemplateParser {
  using Step = Template::Step;

 public:
  TemplateParser(Template& t, std::span<const std::string_view> names,
                 std::span<const Template::Partial> partials)
      : t_(t), names_(names), partials_(partials) {}

  // Partials recurse into this method with the same parser, so their steps land in place among
  // those of the text around them. The list of open sections is local to each call, so a section
  // opened in a partial must also be closed there.
  Result<void> Parse(std::string_view text, int depth) {
    std::vector<size_t> open;  // the steps of the sections open here
    size_t pos = 0;
    while (pos < text.size()) {
      // The minimum turns npos into the end of the text, so whatever follows the last tag goes out
      // as literal text.
      const size_t at = std::min(text.find("{{", pos), text.size());
      AddLiteral(text.substr(pos, at - pos));
      if (at == text.size()) break;
      const bool triple = at + 2 < text.size() && text[at + 2] == '{';
      const std::string_view closer = triple ? "}}}" : "}}";
      // Opener and closer have the same length, so the closer's size also leads to the tag's
      // content.
      const size_t from = at + closer.size();
      const size_t close = text.find(closer, from);
      const auto fault = [&](std::string_view what) {
        return fail(fmt::format("line {}: {}", LineOf(text, at), what));
      };
      if (close == std::string_view::npos) return fault("tag not closed");
      const std::string_view tag = Trim(text.substr(from, close - from));
      pos = close + closer.size();
      if (triple) {
        if (!AddField(Step::Op::Raw, tag)) return fault(fmt::format("unknown name {}", tag));
        continue;
      }
      if (tag.empty()) return fault("empty tag");
      const std::string_view name = Trim(tag.substr(1));
      switch (tag.front()) {
        case '!':
          break;
        case '=':
          return fault("delimiters cannot be changed");
        case '&':
          if (!AddField(Step::Op::Raw, name)) return fault(fmt::format("unknown name {}", name));
          break;
        case '#':
        case '^':
          if (!AddSection(tag.front() == '#' ? Step::Op::Section : Step::Op::Inverted, name)) {
            return fault(fmt::format("unknown name {}", name));
          }
          // An index and not a pointer, since later steps may move the vector's storage.
          open.push_back(t_.steps_.size() - 1);
          break;
        case '/': {
          if (open.empty()) return fault(fmt::format("section {} closed but not open", name));
          Step& section = t_.steps_[open.back()];
          if (t_.tags_[section.tag] != name) {
            return fault(fmt::format("section {} closed by {}", t_.tags_[section.tag], name));
          }
          // The body ends a line of its own level, not within a section.
          section.standsAlone = section.standsAlone && !afterSection_ &&
                                t_.steps_.size() > open.back() + 1 &&
                                t_.steps_.back().op == Step::Op::LineEnd;
          // A closing tag adds no step of its own, so this is the index just past the body, where
          // rendering goes on whether or not the body was written.
          section.end = static_cast<uint32_t>(t_.steps_.size());
          open.pop_back();
          // Without this flag, in "{{#yes}}\n{{/yes}}{{#people}}" the last step is still the line
          // end inside yes, and people would wrongly seem to start a line.
          afterSection_ = true;
          break;
        }
        case '>': {
          const auto partial = std::ranges::find(partials_, name, &Template::Partial::Name);
          if (partial == partials_.end()) return fault(fmt::format("unknown partial {}", name));
          // Stops a partial that includes itself from recursing without end. The outer text has
          // depth 0, so partials are parsed at depths 1 to 8 and a partial tag met at depth 8 is
          // refused.
          if (depth >= kMaxPartialDepth)
            return fault(fmt::format("partial {} nests too deep", name));
          if (auto parsed = Parse(partial->Text, depth + 1); !parsed) {
            return fault(fmt::format("partial {}: {}", name, parsed.error().message));
          }
          break;
        }
        default:
          if (!AddField(Step::Op::Escaped, tag)) return fault(fmt::format("unknown name {}", tag));
          break;
      }
    }
    if (!open.empty()) {
      const Step& section = t_.steps_[open.back()];
      return fail(fmt::format("section {} not closed", t_.tags_[section.tag]));
    }
    return {};
  }

 private:
  // Literal text as literal and line end steps: "\r\n", "\n" and "\r" end a
  // line.
  void AddLiteral(std::string_view text) {
    while (!text.empty()) {
      const size_t end = std::min(text.find_first_of("\r\n"), text.size());
      if (end > 0) Add(Step::Op::Literal, text.substr(0, end));
      if (end == text.size()) break;
      const size_t length = text.substr(end).starts_with("\r\n") ? 2 : 1;
      Add(Step::Op::LineEnd, text.substr(end, length));
      text.remove_prefix(end + length);
    }
  }

  void Add(Step::Op op, std::string_view text) {
    // The offset is taken before the text is appended below, so the two statements must keep this
    // order.
    t_.steps_.push_back({.op = op,
                         .begin = static_cast<uint32_t>(t_.text_.size()),
                         .size = static_cast<uint32_t>(text.size())});
    t_.text_ += text;
    afterSection_ = false;
  }

  // A field or section step for the name; false when a part of the name is
  // not in the table.
  bool AddPath(Step::Op op, std::string_view name) {
    Step step{.op = op, .begin = static_cast<uint32_t>(t_.names_.size()), .size = 0};
    // For "." the path stays empty, and size 0 is what makes Lookup answer with the innermost
    // value.
    if (name != ".") {
      size_t from = 0;
      while (true) {
        const size_t dot = std::min(name.find('.', from), name.size());
        const auto found = std::ranges::find(names_, name.substr(from, dot - from));
        // The table may hold empty entries. The last part of "name." is empty and would match such
        // an entry, so an empty match is refused too.
        if (found == names_.end() || found->empty()) return false;
        t_.names_.push_back(static_cast<uint32_t>(found - names_.begin()));
        ++step.size;
        if (dot == name.size()) break;
        from = dot + 1;
      }
    }
    // The step is added only once the whole path is resolved. A failure may leave indices in
    // names_, but no step refers to them and the callers turn it into a compile error.
    t_.steps_.push_back(step);
    return true;
  }

  bool AddField(Step::Op op, std::string_view name) {
    if (!AddPath(op, name)) return false;
    afterSection_ = false;
    return true;
  }

  bool AddSection(Step::Op op, std::string_view name) {
    // The section starts a line of its own level, not after a section.
    const bool startsLine =
        t_.steps_.empty() || (!afterSection_ && t_.steps_.back().op == Step::Op::LineEnd);
    // This call pushes the section's own step, so startsLine has to be worked out before it.
    // Blanks before the tag are a literal step, hence an indented section does not count as
    // starting its line.
    if (!AddPath(op, name)) return false;
    Step& section = t_.steps_.back();
    section.tag = static_cast<uint32_t>(t_.tags_.size());
    section.standsAlone = startsLine;
    t_.tags_.emplace_back(name);
    afterSection_ = false;
    return true;
  }

  Template& t_;
  std::span<const std::string_view> names_;
  std::span<const Template::Partial> partials_;
  bool afterSection_ = false;  // the last step was a section's end
};

// Renders a template into its output: the records open at the moment, and the
// state of the line being written, which is left out at its end when it held
// a rendered section tag and nothing but blanks.
class TemplateRenderer {
  using Step = Template::Step;

 public:
  TemplateRenderer(const Template& t, std::string& out) : t_(t), out_(out) {}

  void Render(const TemplateRecord& record) {
    // Whatever out already holds counts as finished, so dropping a blank line never cuts into it.
    lineStart_ = out_.size();
    // An item's body begins right behind its opening tag, so that tag counts as already seen. For
    // "{{#people}}\n<li>" this drops the line end after the tag, as rendering in place does.
    sectionTag_ = t_.item_;
    stack_.push_back(TemplateValue::Of(record));
    Run(0, static_cast<uint32_t>(t_.steps_.size()));
    // The last line may lack a line end, so its check is made here: "{{#yes}}\nb\n\t{{/yes}}"
    // leaves a lone tab at the end, which is cut to give "b\n".
    if (!t_.item_ && sectionTag_ && Blank()) out_.resize(lineStart_);
  }

 private:
  void Run(uint32_t begin, uint32_t end) {
    // The loop head has no increment because a section moves i past its whole body, while the
    // other steps move it by one.
    for (uint32_t i = begin; i < end;) {
      const Step& step = t_.steps_[i];
      switch (step.op) {
        case Step::Op::Literal:
          out_.append(t_.text_, step.begin, step.size);
          ++i;
          break;
        case Step::Op::LineEnd:
          // In "a\n{{#people}}\n- {{name}}\n{{/people}}\nz" the line end behind the opening tag is
          // dropped for each item, and so is the one behind the closing tag, which gives "a\n-
          // A\n- B\nz".
          if (sectionTag_ && Blank()) {
            out_.resize(lineStart_);
          } else {
            out_.append(t_.text_, step.begin, step.size);
          }
          lineStart_ = out_.size();
          sectionTag_ = false;
          ++i;
          break;
        case Step::Op::Escaped:
        case Step::Op::Raw:
          // Only texts are written; a missing name, a truth value, a record or a list leaves the
          // output as it is.
          if (const TemplateValue v = Lookup(step); v.kind_ == TemplateValue::Kind::Text) {
            if (step.op == Step::Op::Escaped) {
              AppendEscapedHTML(out_, v.text_);
            } else {
              out_ += v.text_;
            }
          }
          ++i;
          break;
        case Step::Op::Section:
          Section(step, Lookup(step), i + 1);
          i = step.end;
          break;
        case Step::Op::Inverted:
          if (const TemplateValue v = Lookup(step); Empty(v)) Body(v, i + 1, step.end);
          i = step.end;
          break;
      }
    }
  }

  void Section(const Step& step, const TemplateValue& v, uint32_t body) {
    if (v.kind_ == TemplateValue::Kind::Elsewhere) {
      // Items inserted later match the section rendered in place only if they begin and end on
      // line bounds, so any other section ends the process here.
      if (!step.standsAlone) {
        Abort(fmt::format("template: section {} does not stand on lines of its own",
                          t_.tags_[step.tag]));
      }
      *v.at_ = out_.size();
      // Mirrors a list rendered in place. With items the closing tag's line is dropped; with none
      // its line end stays, so "<ul>\n", the section and "\n</ul>\n" give "<ul>\n\n</ul>\n", with
      // the place at offset 5 in both cases.
      if (v.items_ > 0) sectionTag_ = true;
      return;
    }
    if (Empty(v)) return;
    if (v.kind_ != TemplateValue::Kind::List) {
      Body(v, body, step.end);
      return;
    }
    for (size_t n = 0, size = v.list_->size(); n < size; ++n) {
      Body(v.list_->Item(n), body, step.end);
    }
  }

  // The body once within the value; its tags count as section tags of the
  // lines they stand on.
  void Body(const TemplateValue& v, uint32_t begin, uint32_t end) {
    sectionTag_ = true;
    stack_.push_back(v);
    Run(begin, end);
    stack_.pop_back();
    // Set a second time because a line end within the body clears it, and the closing tag may
    // stand on a later line than the opening one.
    sectionTag_ = true;
  }

  static bool Empty(const TemplateValue& v) {
    switch (v.kind_) {
      case TemplateValue::Kind::Absent:
        return true;
      case TemplateValue::Kind::Bool:
        return !v.true_;
      case TemplateValue::Kind::List:
        return v.list_->size() == 0;
      case TemplateValue::Kind::Elsewhere:
        return v.items_ == 0;
      // Texts and records count as present, even an empty text: "{{#blank}}({{.}}){{/blank}}"
      // gives "()".
      default:
        return false;
    }
  }

  // The value of the step's path: {{.}} is the innermost value; a name is
  // looked up from the innermost record outwards, and the first record that
  // has the whole path answers.
  TemplateValue Lookup(const Step& step) const {
    if (step.size == 0) return stack_.back();
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      TemplateValue v = *it;
      for (uint32_t k = step.begin; k < step.begin + step.size; ++k) {
        // A path can only go on through a record. For yes.name the second part meets a truth
        // value, so the result becomes absent and the search moves outwards. Texts and lists on
        // the stack are passed over in the same way.
        if (v.kind_ != TemplateValue::Kind::Record) {
          v = {};
          break;
        }
        v = v.record_->Get(t_.names_[k]);
        if (v.kind_ == TemplateValue::Kind::Absent) break;
      }
      if (v.kind_ != TemplateValue::Kind::Absent) return v;
    }
    return {};
  }

  // Whether the line written so far holds nothing but spaces and tabs.
  bool Blank() const {
    // A line with no characters is blank as well, since all_of holds for an empty range.
    return std::all_of(out_.begin() + static_cast<std::ptrdiff_t>(lineStart_), out_.end(),
                       [](char c) { return c == ' ' || c == '\t'; });
  }

  const Template& t_;
  std::string& out_;
  size_t lineStart_ = 0;
  bool sectionTag_ = false;
  std::vector<TemplateValue> stack_;
};

Result<Template> Template::Compile(std::string_view text, std::span<const std::string_view> names,
                                   std::span<const Partial> partials) {
  Template t;
  HB_TRY(TemplateParser(t, names, partials).Parse(text, 0));
  return t;
}

void Template::Render(const TemplateRecord& record, std::string& out) const {
  // The state of a render lives in an object made for this call, so the template stays unchanged
  // and can be rendered again.
  TemplateRenderer(*this, out).Render(record);
}

Result<Template> Template::Section(std::string_view name) const {
  // Steps follow the order of the opening tags with partials expanded in place, so an outer
  // section is found before one of the same name inside it.
  const auto found = std::ranges::find_if(steps_, [&](const Step& s) {
    return (s.op == Step::Op::Section || s.op == Step::Op::Inverted) && tags_[s.tag] == name;
  });
  if (found == steps_.end()) return fail(fmt::format("no section {}", name));
  if (!found->standsAlone) {
    return fail(fmt::format("section {} does not stand on lines of its own", name));
  }
  // For "<ul>\n{{#people}}\n<li>{{name}}</li>\n{{/people}}" the section is step 2, so begin is 3
  // and its end is 8: the body is the five steps 3 to 7.
  const auto begin = static_cast<uint32_t>(found - steps_.begin()) + 1;
  Template body;
  // The buffers are copied whole, although the body uses only part of them, so that the offsets
  // and indices in its steps stay valid.
  body.text_ = text_;
  body.names_ = names_;
  body.tags_ = tags_;
  body.item_ = true;
  body.steps_.assign(steps_.begin() + begin, steps_.begin() + found->end);
  for (Step& s : body.steps_) {
    // Section ends are positions in steps_, which now starts at begin: with begin 3, a nested
    // section that ended at 7 ends at 4.
    if (s.op == Step::Op::Section || s.op == Step::Op::Inverted) s.end -= begin;
  }
  return body;
}

Template BuiltInTemplate(std::string_view name, std::string_view text,
                         std::span<const std::string_view> names,
                         std::span<const Template::Partial> partials) {
  auto compiled = Template::Compile(text, names, partials);
  if (!compiled) Abort(fmt::format("template {}: {}", name, compiled.error().message));
  return *std::move(compiled);
}

}  // namespace platform
