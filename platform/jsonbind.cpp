#include "platform/jsonbind.hpp"

#include <fmt/format.h>
#include <simdjson.h>
#include <utf8proc.h>

#include <array>
#include <cctype>
#include <optional>

#include "platform/ascii.hpp"
#include "platform/quote.hpp"
#include "platform/utf8.hpp"

namespace platform {

namespace od = simdjson::ondemand;

struct JsonValue::Impl {
  od::value value;
};

namespace {

std::string Describe(simdjson::error_code code) {
  return fmt::format("invalid JSON: {}", simdjson::error_message(code));
}

std::unexpected<Error> Fail(simdjson::error_code code) { return fail(Describe(code)); }

std::string_view KindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Boolean:
      return "a boolean";
    case JsonValue::Kind::Number:
      return "a number";
    case JsonValue::Kind::String:
      return "a string";
    case JsonValue::Kind::Array:
      return "an array";
    case JsonValue::Kind::Object:
      break;
  }
  return "an object";
}

std::unexpected<Error> WrongType(JsonValue::Kind kind, std::string_view field,
                                 std::string_view expected) {
  return fail(fmt::format("{} holds {} where {} belongs", field, KindName(kind), expected));
}

// Reads a null, which the typed readers take as "nothing to change".
Result<void> SkipNull(od::value& value) {
  auto null = value.is_null();
  if (null.error()) return Fail(null.error());
  return {};
}

// The kind of a value, with nulls already read.
Result<JsonValue::Kind> KindOf(JsonValue& value) {
  const JsonValue::Kind kind = HB_TRY(value.kind());
  if (kind == JsonValue::Kind::Null) HB_TRY(SkipNull(value.impl().value));
  return kind;
}

// The next code point of s at i, folded; advances i. A byte that starts no
// valid sequence stands for itself and equals no character.
int32_t NextFolded(std::string_view s, size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    ++i;
    return lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead;
  }
  const Rune r = DecodeRune(s.substr(i));
  if (r.size == 0) return -static_cast<int32_t>(static_cast<unsigned char>(s[i++])) - 1;
  i += r.size;
  const auto c = static_cast<utf8proc_int32_t>(r.value);
  return utf8proc_tolower(utf8proc_toupper(c));
}

// Replaces each byte that does not start a valid UTF-8 sequence with U+FFFD,
// which is how invalid bytes inside a JSON string are read.
std::string ReplaceInvalidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s.substr(i));
    if (r.size == 0) {
      out += "\xef\xbf\xbd";
      ++i;
    } else {
      out.append(s.substr(i, r.size));
      i += r.size;
    }
  }
  return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character as JSON syntax errors show it: 'x', '"', '\x01', 'ÿ' for the byte 0xff.
std::string QuoteChar(char c) {
  if (c == '\'') return R"('\'')";
  if (c == '"') return R"('"')";
  std::string rune;
  AppendRune(rune, static_cast<unsigned char>(c));
  const std::string quoted = Quote(rune);
  std::string out = "'";
  out.append(quoted, 1, quoted.size() - 2);
  out += '\'';
  return out;
}

// Checks the grammar of the first JSON value of a text as the text grows,
// byte by byte, and finds where the value ends; nothing after it is looked at.
class FirstValue {
 public:
  // Scans what was appended since the last call; the end of the value once
  // it is known, or the first fault.
  Result<std::optional<size_t>> Scan(std::string_view text) {
    for (; pos_ < text.size(); ++pos_) {
      const char c = text[pos_];
      bool again = true;  // a number ends at the byte after it, which is then read anew
      while (again) {
        again = false;
        HB_TRY(Step(c, again));
        if (state_ == State::AfterValue && stack_.empty()) return again ? pos_ : pos_ + 1;
      }
    }
    return std::nullopt;
  }

  // The offset of the byte being read, or of the fault where Scan failed.
  size_t position() const { return pos_; }

  // At the end of the text: whether a value has begun, and whether it ended.
  bool started() const { return state_ != State::Value || !stack_.empty(); }
  bool complete_at_end() const {
    return stack_.empty() && (state_ == State::Zero || state_ == State::Integer ||
                              state_ == State::Fraction || state_ == State::Exponent);
  }

 private:
  enum class State {
    Value,        // a value begins here
    ArrayStart,   // a value or "]"
    ObjectStart,  // a key or "}"
    Key,          // a key after ","
    Colon,        // ":" after a key
    AfterValue,   // "," or the end of the container
    String,       // inside a string
    Escape,       // after "\"
    Unicode,      // in the four hex digits of \u
    Minus,        // after "-"
    Zero,         // after a leading 0
    Integer,      // in the digits before the point
    Point,        // after "."
    Fraction,     // in the digits after the point
    E,            // after "e"
    ESign,        // after the exponent's sign
    Exponent,     // in the exponent's digits
    Literal,      // in true, false or null
  };

  std::unexpected<Error> Invalid(char c, std::string_view context) const {
    return fail(fmt::format("invalid character {} {}", QuoteChar(c), context));
  }

  Result<void> Begin(char c) {
    switch (c) {
      case '{':
      case '[':
        if (stack_.size() == kMaxJSONDepth) {
          return fail(fmt::format("invalid JSON: nested deeper than {} levels", kMaxJSONDepth));
        }
        stack_.push_back(c);
        state_ = c == '{' ? State::ObjectStart : State::ArrayStart;
        return {};
      case '"':
        key_ = false;
        state_ = State::String;
        return {};
      case '-':
        state_ = State::Minus;
        return {};
      case '0':
        state_ = State::Zero;
        return {};
      case 't':
        word_ = "true";
        break;
      case 'f':
        word_ = "false";
        break;
      case 'n':
        word_ = "null";
        break;
      default:
        if (c >= '1' && c <= '9') {
          state_ = State::Integer;
          return {};
        }
        return Invalid(c, "looking for beginning of value");
    }
    literal_ = word_.substr(1);
    state_ = State::Literal;
    return {};
  }

  // The end of a number: the byte after it is read again as what follows a value.
  void EndNumber(bool& again) {
    state_ = State::AfterValue;
    again = true;
  }

  Result<void> Step(char c, bool& again) {
    switch (state_) {
      case State::Value:
        if (Blank(c)) return {};
        return Begin(c);
      case State::ArrayStart:
        if (Blank(c)) return {};
        if (c == ']') return Close();
        return Begin(c);
      case State::ObjectStart:
      case State::Key:
        if (Blank(c)) return {};
        if (c == '}' && state_ == State::ObjectStart) return Close();
        if (c != '"') return Invalid(c, "looking for beginning of object key string");
        key_ = true;
        state_ = State::String;
        return {};
      case State::Colon:
        if (Blank(c)) return {};
        if (c != ':') return Invalid(c, "after object key");
        state_ = State::Value;
        return {};
      case State::AfterValue:
        if (Blank(c)) return {};
        if (stack_.back() == '{') {
          if (c == ',') {
            state_ = State::Key;
            return {};
          }
          if (c == '}') return Close();
          return Invalid(c, "after object key:value pair");
        }
        if (c == ',') {
          state_ = State::Value;
          return {};
        }
        if (c == ']') return Close();
        return Invalid(c, "after array element");
      case State::String:
        if (c == '"') {
          state_ = key_ ? State::Colon : State::AfterValue;
        } else if (c == '\\') {
          state_ = State::Escape;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          return Invalid(c, "in string literal");
        }
        return {};
      case State::Escape:
        if (c == 'u') {
          hex_ = 0;
          state_ = State::Unicode;
          return {};
        }
        if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) {
          return Invalid(c, "in string escape code");
        }
        state_ = State::String;
        return {};
      case State::Unicode:
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
          return Invalid(c, "in \\u hexadecimal character escape");
        }
        if (++hex_ == 4) state_ = State::String;
        return {};
      case State::Minus:
        if (c == '0') {
          state_ = State::Zero;
        } else if (c >= '1' && c <= '9') {
          state_ = State::Integer;
        } else {
          return Invalid(c, "in numeric literal");
        }
        return {};
      case State::Integer:
        if (IsDigit(c)) return {};
        [[fallthrough]];
      case State::Zero:
        if (c == '.') {
          state_ = State::Point;
        } else if (c == 'e' || c == 'E') {
          state_ = State::E;
        } else {
          EndNumber(again);
        }
        return {};
      case State::Point:
        if (!IsDigit(c)) return Invalid(c, "after decimal point in numeric literal");
        state_ = State::Fraction;
        return {};
      case State::Fraction:
        if (IsDigit(c)) return {};
        if (c == 'e' || c == 'E') {
          state_ = State::E;
        } else {
          EndNumber(again);
        }
        return {};
      case State::E:
        if (c == '+' || c == '-') {
          state_ = State::ESign;
          return {};
        }
        [[fallthrough]];
      case State::ESign:
        if (!IsDigit(c)) return Invalid(c, "in exponent of numeric literal");
        state_ = State::Exponent;
        return {};
      case State::Exponent:
        if (!IsDigit(c)) EndNumber(again);
        return {};
      case State::Literal:
        if (c != literal_.front()) {
          return Invalid(
              c, fmt::format("in literal {} (expecting {})", word_, QuoteChar(literal_[0])));
        }
        literal_.remove_prefix(1);
        if (literal_.empty()) state_ = State::AfterValue;
        return {};
    }
    return {};
  }

  Result<void> Close() {
    stack_.pop_back();
    state_ = State::AfterValue;
    return {};
  }

  size_t pos_ = 0;
  State state_ = State::Value;
  std::string stack_;  // the open containers, "{" or "["
  bool key_ = false;   // the string being read is a key
  int hex_ = 0;
  std::string_view word_;     // the literal being read
  std::string_view literal_;  // what is left of it
};

// text inside "[" and "]", so that a bare number or string is read like any
// other value, followed by the padding the reader needs; invalid UTF-8
// replaced when asked to.
std::string Wrap(std::string_view text, bool replace_invalid) {
  std::string wrapped;
  wrapped.reserve(text.size() + text.size() / 4 * replace_invalid + 2 + simdjson::SIMDJSON_PADDING);
  wrapped += '[';
  if (replace_invalid) {
    wrapped += ReplaceInvalidUTF8(text);
  } else {
    wrapped += text;
  }
  wrapped += ']';
  return wrapped;
}

// Reads the value inside a wrapped text. Fails with invalid_utf8 set, before
// read is called, when the text is no valid UTF-8.
Result<void> DecodeWrapped(std::string& wrapped, const JsonRead& read, bool& invalid_utf8) {
  const auto failed = [&](simdjson::error_code e) {
    invalid_utf8 = e == simdjson::UTF8_ERROR;
    return Fail(e);
  };
  const size_t size = wrapped.size();
  wrapped.append(simdjson::SIMDJSON_PADDING, ' ');
  const simdjson::padded_string_view padded(wrapped.data(), size, wrapped.size());

  od::parser parser;
  if (auto e = parser.allocate(size, kMaxJSONDepth + 1)) return Fail(e);
  od::document document;
  if (auto e = parser.iterate(padded).get(document)) return failed(e);
  od::array outer;
  if (auto e = document.get_array().get(outer)) return failed(e);
  auto it = outer.begin();
  if (it == outer.end()) return fail("invalid JSON: no value");
  JsonValue::Impl impl;
  if (auto e = (*it).get(impl.value)) return Fail(e);
  JsonValue value(impl);
  HB_TRY(value.kind());  // a value at all, even where read skips it
  HB_TRY(read(value));
  ++it;
  if (it != outer.end()) return fail("invalid JSON: more than one value");
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    return fail("invalid JSON: text after the value");
  }
  return {};
}

// Reads the one JSON value of text; a string's invalid bytes read as U+FFFD.
Result<void> Decode(std::string_view text, const JsonRead& read) {
  bool invalid_utf8 = false;
  std::string wrapped = Wrap(text, false);
  auto decoded = DecodeWrapped(wrapped, read, invalid_utf8);
  if (!invalid_utf8) return decoded;
  wrapped = Wrap(text, true);
  return DecodeWrapped(wrapped, read, invalid_utf8);
}

// The key of a member: as written when it holds no escape, which saves
// copying it, else unescaped.
simdjson::simdjson_result<std::string_view> Key(od::field& field) {
  const char* start = field.key().raw();
  const char* end = start;
  while (*end != '"' && *end != '\\') ++end;
  if (*end == '"') return std::string_view(start, static_cast<size_t>(end - start));
  return field.unescaped_key();
}

}  // namespace

Result<JsonValue::Kind> JsonValue::kind() {
  od::json_type type;
  if (auto e = impl_->value.type().get(type)) return Fail(e);
  switch (type) {
    case od::json_type::array:
      return Kind::Array;
    case od::json_type::object:
      return Kind::Object;
    case od::json_type::number:
      return Kind::Number;
    case od::json_type::string:
      return Kind::String;
    case od::json_type::boolean:
      return Kind::Boolean;
    case od::json_type::null:
      break;
  }
  return Kind::Null;
}

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if ((x | y) < 0x80) {  // ASCII on both sides, the common case
      if (x != y && (x | 0x20) != (y | 0x20)) return false;
      if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
      ++i, ++j;
      continue;
    }
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

Result<void> ReadFirstJSON(Reader& in, const JsonRead& read) {
  std::optional<TextPlace> place;
  return ReadFirstJSON(in, read, place);
}

Result<void> ReadFirstJSON(Reader& in, const JsonRead& read, std::optional<TextPlace>& place) {
  std::string text;
  FirstValue scan;
  std::array<char, 16 * 1024> chunk;
  // The line and column of an offset in text, counted from 1.
  const auto at = [&text](size_t offset) {
    TextPlace p;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++p.line;
        p.column = 1;
      } else {
        ++p.column;
      }
    }
    return p;
  };
  for (;;) {
    const size_t n = HB_TRY(in.Read(chunk));
    if (n == 0) {
      if (!scan.started()) return fail("EOF");
      if (!scan.complete_at_end()) {
        place = at(text.size());
        return fail("unexpected EOF");
      }
      break;
    }
    text.append(chunk.data(), n);
    auto end = scan.Scan(text);
    if (!end) {
      place = at(scan.position());
      return std::unexpected(std::move(end).error());
    }
    if (*end) {
      text.resize(**end);
      break;
    }
  }
  return Decode(text, read);
}

Result<void> ParseJSON(std::string_view text, const JsonRead& read) { return Decode(text, read); }

Result<void> ForEachMember(
    JsonValue& object, std::string_view what,
    const std::function<Result<void>(std::string_view key, JsonValue& value)>& visit) {
  const JsonValue::Kind kind = HB_TRY(KindOf(object));
  if (kind == JsonValue::Kind::Null) return {};
  if (kind != JsonValue::Kind::Object) return WrongType(kind, what, "an object");
  od::object members;
  if (auto e = object.impl().value.get_object().get(members)) return Fail(e);
  for (auto member : members) {
    od::field field;
    if (auto e = std::move(member).get(field)) return Fail(e);
    std::string_view key;
    if (auto e = Key(field).get(key)) return Fail(e);
    JsonValue::Impl impl{field.value()};
    JsonValue value(impl);
    HB_TRY(visit(key, value));
  }
  return {};
}

Result<void> ForEachElement(JsonValue& array, std::string_view what,
                            const std::function<Result<void>(JsonValue& value)>& visit) {
  const JsonValue::Kind kind = HB_TRY(KindOf(array));
  if (kind == JsonValue::Kind::Null) return {};
  if (kind != JsonValue::Kind::Array) return WrongType(kind, what, "an array");
  od::array elements;
  if (auto e = array.impl().value.get_array().get(elements)) return Fail(e);
  for (auto element : elements) {
    JsonValue::Impl impl;
    if (auto e = element.get(impl.value)) return Fail(e);
    JsonValue value(impl);
    HB_TRY(visit(value));
  }
  return {};
}

Result<void> ReadText(JsonValue& value, std::string& target, std::string_view field) {
  const JsonValue::Kind kind = HB_TRY(KindOf(value));
  if (kind == JsonValue::Kind::Null) return {};
  if (kind != JsonValue::Kind::String) return WrongType(kind, field, "a string");
  std::string_view text;
  if (auto e = value.impl().value.get_string().get(text)) return Fail(e);
  target.assign(text);
  return {};
}

Result<void> ReadInteger(JsonValue& value, int64_t& target, std::string_view field) {
  const JsonValue::Kind kind = HB_TRY(KindOf(value));
  if (kind == JsonValue::Kind::Null) return {};
  if (kind != JsonValue::Kind::Number) return WrongType(kind, field, "an integer");
  od::value& v = value.impl().value;
  if (v.get_int64().get(target) == simdjson::SUCCESS) return {};
  od::number_type type;
  if (auto e = v.get_number_type().get(type)) return Fail(e);
  if (type == od::number_type::floating_point_number) {
    return fail(fmt::format(
        "{} holds a number with a fraction or exponent where an integer belongs", field));
  }
  return fail(fmt::format("{} holds a number beyond the range of an integer", field));
}

Result<void> ReadNumber(JsonValue& value, double& target, std::string_view field) {
  const JsonValue::Kind kind = HB_TRY(KindOf(value));
  if (kind == JsonValue::Kind::Null) return {};
  if (kind != JsonValue::Kind::Number) return WrongType(kind, field, "a number");
  if (value.impl().value.get_double().get(target) != simdjson::SUCCESS) {
    return fail(
        fmt::format("{} holds a number beyond the range of a floating-point number", field));
  }
  return {};
}

Result<void> ReadTextList(JsonValue& value, std::vector<std::string>& target,
                          std::string_view field) {
  if (HB_TRY(value.kind()) == JsonValue::Kind::Null) return SkipNull(value.impl().value);
  std::vector<std::string> list;
  const std::string entry = fmt::format("an entry of {}", field);
  HB_TRY(ForEachElement(
      value, field, [&](JsonValue& item) { return ReadText(item, list.emplace_back(), entry); }));
  target = std::move(list);
  return {};
}

}  // namespace platform
