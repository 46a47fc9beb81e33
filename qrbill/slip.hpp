#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qrbill/party.hpp"

namespace qrbill {

// The text columns of the slip in millimetres and its type sizes in points,
// as the style guide fixes them; qrbill.css holds the same figures.
inline constexpr double kReceiptColumnWidth = 52;      // x 5 to 57
inline constexpr double kInformationColumnWidth = 87;  // x 118 to 205
inline constexpr double kReceiptValueSize = 8;
inline constexpr double kLargestValueSize = 10;  // the payment part's values
inline constexpr double kSmallestValueSize = 8;
inline constexpr double kValueSizeStep = 0.5;

// The text as it fits width millimetres at size points on one line: itself,
// or cut and ended with "…".
std::string Shorten(std::string_view text, double size, double width);

// The text in lines of at most width millimetres at size points, broken at
// blanks and, within a word longer than a line, between characters.
std::vector<std::string> Wrap(std::string_view text, double size, double width);

// The largest value size from 10 down to 8 points, in half points, at which
// every line fits width millimetres; 8 when not even that does.
double ValueSize(std::span<const std::string> lines, double width);

// A party's address lines as the slip shows them: the name, the street with
// the house number, the postal code with the place; empty lines left out.
std::vector<std::string> AddressLines(const Party& party);

// An amount text ("1500.00") with blanks between groups of three digits
// ("1 500.00"), as the slip shows it.
std::string GroupAmount(std::string_view amount);

}  // namespace qrbill
