#pragma once

#include <string_view>

namespace description {

// Whether emphasis may close before the text rest: at its end, before white
// space or punctuation; not before a letter, digit or combining mark of any
// script (foo*bar*baz stays as it is).
bool closesBefore(std::string_view rest);

}  // namespace description
