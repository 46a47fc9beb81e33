#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The error of an operation: a text meant for the person running the tool.
struct Error {
  std::string message;
  // A time limit ran out, or a transient fault outlasted its retries: the same
  // run may succeed later.
  bool gaveUp = false;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// The failure of an operation that gave up waiting or retrying.
inline std::unexpected<Error> gaveUp(std::string message) {
  return std::unexpected(Error{std::move(message), true});
}

// The error with a prefix, written "prefix: cause".
inline std::unexpected<Error> wrap(std::string_view prefix, const Error& cause) {
  std::string text(prefix);
  text += ": ";
  text += cause.message;
  return std::unexpected(Error{std::move(text), cause.gaveUp});
}

}  // namespace platform

// Evaluates a Result-valued expression; returns its error from the enclosing
// function, or yields its value: `auto x = HB_TRY(parse(text));`. Each use has
// its own variable, so that one inside another's expression shadows nothing.
#define HB_TRY(...) HB_TRY_WITH(HB_TRY_NAME(hb_try_result_, __COUNTER__), __VA_ARGS__)
#define HB_TRY_NAME(prefix, n) HB_TRY_JOIN(prefix, n)
#define HB_TRY_JOIN(prefix, n) prefix##n
#define HB_TRY_WITH(result, ...)                         \
  __extension__({                                        \
    auto result = (__VA_ARGS__);                         \
    if (!result) {                                       \
      return std::unexpected(std::move(result).error()); \
    }                                                    \
    std::move(result).value();                           \
  })
