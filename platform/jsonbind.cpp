#include "platform/jsonbind.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>

#include "platform/utf8.hpp"

namespace platform {

namespace {

std::string_view TypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_float:
      return "a fractional number";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "a number";
    default:
      return "null";
  }
}

Error WrongType(const Json& value, std::string_view field, std::string_view expected) {
  return Error{fmt::format("{} holds {} where {} belongs", field, TypeName(value), expected)};
}

// The next code point of s at i, folded; advances i. Invalid bytes fold to
// themselves, apart from every character.
utf8proc_int32_t NextFolded(std::string_view s, size_t& i) {
  const Rune r = DecodeRune(s.substr(i));
  if (r.size == 0) return -static_cast<unsigned char>(s[i++]) - 1;
  i += r.size;
  const auto c = static_cast<utf8proc_int32_t>(r.value);
  return utf8proc_tolower(utf8proc_toupper(c));
}

// The reader's description, without the library's "[json.exception.parse_error.101] " tag.
std::string Describe(const Json::exception& e) {
  std::string_view text = e.what();
  if (auto close = text.find("] "); text.starts_with("[json.") && close != text.npos) {
    text.remove_prefix(close + 2);
  }
  return std::string(text);
}

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

Result<Json> ReadFirstJSON(std::istream& in) {
  try {
    Json value;
    in >> value;
    return value;
  } catch (const Json::exception& e) {
    return fail(Describe(e));
  }
}

Result<Json> ParseJSON(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return fail("invalid JSON: " + Describe(e));
  }
}

Result<void> BindObject(const Json& object, std::span<const std::string_view> fields,
                        const std::function<Result<void>(size_t field, const Json& value)>& bind,
                        std::string_view what) {
  if (object.is_null()) return {};
  if (!object.is_object()) return std::unexpected(WrongType(object, what, "an object"));
  for (const auto& [key, value] : object.items()) {
    auto field = std::ranges::find(fields, std::string_view(key));
    if (field == fields.end()) {
      field = std::ranges::find_if(fields, [&](std::string_view f) { return EqualFold(f, key); });
    }
    if (field == fields.end()) continue;
    if (auto bound = bind(static_cast<size_t>(field - fields.begin()), value); !bound) {
      return bound;
    }
  }
  return {};
}

Result<void> ReadText(const Json& value, std::string& target, std::string_view field) {
  if (value.is_null()) return {};
  if (!value.is_string()) return std::unexpected(WrongType(value, field, "a string"));
  target = value.get<std::string>();
  return {};
}

Result<void> ReadInteger(const Json& value, int64_t& target, std::string_view field) {
  if (value.is_null()) return {};
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    target = value.get<int64_t>();
    return {};
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u <= static_cast<uint64_t>(INT64_MAX)) {
      target = static_cast<int64_t>(u);
      return {};
    }
    return fail(fmt::format("{} holds a number beyond the range of an integer", field));
  }
  return std::unexpected(WrongType(value, field, "an integer"));
}

Result<void> ReadNumber(const Json& value, double& target, std::string_view field) {
  if (value.is_null()) return {};
  if (!value.is_number()) return std::unexpected(WrongType(value, field, "a number"));
  target = value.get<double>();
  return {};
}

Result<void> ReadTextList(const Json& value, std::vector<std::string>& target,
                          std::string_view field) {
  if (value.is_null()) return {};
  if (!value.is_array()) return std::unexpected(WrongType(value, field, "an array of strings"));
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string() && !item.is_null()) {
      return std::unexpected(WrongType(item, fmt::format("an entry of {}", field), "a string"));
    }
    list.push_back(item.is_string() ? item.get<std::string>() : std::string());
  }
  target = std::move(list);
  return {};
}

}  // namespace platform
