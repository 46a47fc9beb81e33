/*
 * Builds JSON text by appending to one string; escaping and number layout are done by two free
 * functions that the writer calls. Each key or value first goes through Separate, which decides on
 * a comma from a stack with one flag per open container. Begin calls push a flag and End calls pop
 * it, so the caller must pair them; neither the pairing nor the order of calls is checked here.
 */
#include "platform/jsonwrite.hpp"

#include <charconv>
#include <cmath>

#include "platform/utf8.hpp"

namespace platform {

void AppendJSONString(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          // Control bytes without a short form and the three HTML characters take a four-digit
          // escape: '<' is 0x3C, so 3 and c follow the two zeros.
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const Rune rune = DecodeRune(s.substr(i));
    // Only one byte is consumed here, so decoding resumes at the very next byte and valid text
    // after a bad byte is kept.
    if (rune.size == 0) {
      out += "\\ufffd";
      ++i;
    } else if (rune.value == 0x2028 || rune.value == 0x2029) {
      out += rune.value == 0x2028 ? "\\u2028" : "\\u2029";
      i += rune.size;
    } else {
      out.append(s.substr(i, rune.size));
      i += rune.size;
    }
  }
  out += '"';
}

bool AppendJSONNumber(std::string& out, double value) {
  if (!std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  // The shortest digits that read back to the value, as d.ddde±x.
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // from_chars takes a minus sign but no plus, so a plus is stepped over: "e+03" is read from "03"
  // as 3.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  // Zero is also below 1e-6, so it is excluded here to come out as plain 0.
  if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
    // 1e-07 is written 1e-7, 1e+21 stays.
    out.append(mantissa);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
    return true;
  }
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits(mantissa.substr(0, 1));
  // Skips the point after the first digit, so 1.2345 becomes the digits 12345.
  if (mantissa.size() > 2) digits.append(mantissa.substr(2));
  const auto n = static_cast<int>(digits.size());
  if (exponent < 0) {
    // For 0.00012 the digits are 12 and the exponent -4, so three zeros follow the point.
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= n) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1 - n), '0');  // shortest digits, then zeros
  } else {
    // For 1234.5 the digits are 12345 and the exponent 3, so the point goes after four of them.
    out.append(digits, 0, static_cast<size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<size_t>(exponent + 1));
  }
  return true;
}

// A value right after its key takes no comma; otherwise one is written unless this is the
// container's first entry. At the top level the stack is empty and nothing is written.
void JsonWriter::Separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  Separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Separate();
  AppendJSONString(out_, key);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  Separate();
  AppendJSONString(out_, value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  Separate();
  // The failure sticks: later calls still append, but text() stays empty.
  if (!AppendJSONNumber(out_, value)) ok_ = false;
  return *this;
}

JsonWriter& JsonWriter::Integer(int64_t value) {
  Separate();
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  out_ += "null";
  return *this;
}

}  // namespace platform
