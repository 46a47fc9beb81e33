#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes compact JSON by the rules of Go's encoding/json: <, >, & and
// U+2028/U+2029 escaped, invalid UTF-8 bytes as \ufffd, shortest round-trip
// numbers. A non-finite number makes the whole text unwritable (ok() false).
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(double value);
  JsonWriter& Integer(int64_t value);
  JsonWriter& Null();

  bool ok() const { return ok_; }
  // The text written so far; empty once a value could not be written.
  const std::string& text() const { return ok_ ? out_ : empty_; }

 private:
  void Separate();

  std::string out_;
  std::string empty_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
  bool ok_ = true;
};

// Appends s as a JSON string literal, quotes included.
void AppendJSONString(std::string& out, std::string_view s);

// Appends the shortest form of a finite number; returns false for NaN or ±Inf.
bool AppendJSONNumber(std::string& out, double value);

}  // namespace platform
