#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/error.hpp"
#include "platform/reader.hpp"

namespace platform {

// One JSON value while a text is being read. Values are read once, in the
// order of the text, and only inside the callback that hands them over.
class JsonValue {
 public:
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  struct Impl;  // the reading library's value
  explicit JsonValue(Impl& impl) : impl_(&impl) {}

  Result<Kind> kind();
  Impl& impl() { return *impl_; }

 private:
  Impl* impl_;
};

using JsonRead = std::function<Result<void>(JsonValue& value)>;

// How deep arrays and objects may nest in ReadFirstJSON's value.
inline constexpr size_t kMaxJSONDepth = 1024;

// Reads the first JSON value of the source and hands it to read; whatever
// follows the value is not examined. The whole value must be valid JSON, else
// the fault is told as Go's reader tells it ("invalid character ..."). A source
// without a value (empty or blank) fails with "EOF", one that ends inside the
// value with "unexpected EOF".
Result<void> ReadFirstJSON(Reader& in, const JsonRead& read);

// A place in a text: its line and column, both counted from 1, the column in bytes.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;

  friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// As ReadFirstJSON; when the text breaks the grammar or ends inside the value,
// place is set to where it does.
Result<void> ReadFirstJSON(Reader& in, const JsonRead& read, std::optional<TextPlace>& place);

// Reads a text that holds exactly one JSON value, such as a response body,
// without a tree of it first. Values that read skips are checked only for
// their brackets and strings, so nesting in them costs no depth.
Result<void> ParseJSON(std::string_view text, const JsonRead& read);

// Hands each member of an object to visit, in the order written, repeated keys
// included. A null is no member at all. `what` names the object in an error.
Result<void> ForEachMember(
    JsonValue& object, std::string_view what,
    const std::function<Result<void>(std::string_view key, JsonValue& value)>& visit);

// Hands each element of an array to visit, in order. A null is the empty array.
Result<void> ForEachElement(JsonValue& array, std::string_view what,
                            const std::function<Result<void>(JsonValue& value)>& visit);

// Typed readers: a null leaves the target as it is; another type is an error
// that names the field. Integers beyond int64 are refused.
Result<void> ReadText(JsonValue& value, std::string& target, std::string_view field);
Result<void> ReadInteger(JsonValue& value, int64_t& target, std::string_view field);
Result<void> ReadNumber(JsonValue& value, double& target, std::string_view field);
Result<void> ReadTextList(JsonValue& value, std::vector<std::string>& target,
                          std::string_view field);

// True when a and b are equal under Unicode simple case folding.
bool EqualFold(std::string_view a, std::string_view b);

// Reads a value into an optional the way a pointer field reads: a null drops
// it, any other value is read over it by read(value, T&), made first if absent.
template <class T, class Read>
Result<void> ReadOptional(JsonValue& value, std::optional<T>& target, Read read) {
  if (HB_TRY(value.kind()) == JsonValue::Kind::Null) {
    target.reset();
    return {};
  }
  if (!target) target.emplace();
  return read(value, *target);
}

// One entry of a member table: the key and how its value is read over the
// record. `key` is handed to read to name the field in an error.
template <class Record>
struct JsonMember {
  std::string_view key;
  Result<void> (*read)(JsonValue& value, Record& record, std::string_view key);
};

namespace detail {
template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};
}  // namespace detail

// The reader of a table entry bound to a data member of type std::string,
// int64_t, double or std::vector<std::string>: {"name", ReadMember<&Party::Name>}.
template <auto Member>
Result<void> ReadMember(JsonValue& value,
                        typename detail::MemberOf<decltype(Member)>::Record& record,
                        std::string_view key) {
  using T = typename detail::MemberOf<decltype(Member)>::Type;
  if constexpr (std::is_same_v<T, std::string>) {
    return ReadText(value, record.*Member, key);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return ReadInteger(value, record.*Member, key);
  } else if constexpr (std::is_same_v<T, double>) {
    return ReadNumber(value, record.*Member, key);
  } else {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "no JSON reader for this type");
    return ReadTextList(value, record.*Member, key);
  }
}

// The entry of a table (records with a `key`) that a key binds to: the one
// named exactly as the key, else the first one equal to it under simple case
// folding; nullptr when none is.
template <class Entry>
const Entry* MatchMember(std::span<const Entry> entries, std::string_view key) {
  for (const auto& entry : entries) {
    if (entry.key == key) return &entry;
  }
  for (const auto& entry : entries) {
    if (EqualFold(entry.key, key)) return &entry;
  }
  return nullptr;
}

// Reads an object over the record: each member, in the order written, by the
// entry it binds to; members that bind to none are skipped. A null changes
// nothing. `what` names the object in an error.
template <class Record>
Result<void> ReadObject(JsonValue& object, Record& record,
                        std::span<const JsonMember<std::type_identity_t<Record>>> members,
                        std::string_view what) {
  return ForEachMember(object, what, [&](std::string_view key, JsonValue& value) -> Result<void> {
    const auto* member = MatchMember(members, key);
    if (member == nullptr) return {};
    return member->read(value, record, member->key);
  });
}

}  // namespace platform
