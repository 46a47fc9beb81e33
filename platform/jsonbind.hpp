#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform {

// Keeps the members in the order of the text, so that a later key wins.
using Json = nlohmann::ordered_json;

// Reads the first JSON value of the stream; whatever follows is not examined.
Result<Json> ReadFirstJSON(std::istream& in);

// Parses a text that holds exactly one JSON value, such as a response body.
Result<Json> ParseJSON(std::string_view text);

// Hands each member of an object to the field it binds to: the field named
// exactly as the key, else the first one equal to it under Unicode simple case
// folding. Members that bind to no field are skipped. Null and objects only.
// `what` names the object in an error.
Result<void> BindObject(const Json& object, std::span<const std::string_view> fields,
                        const std::function<Result<void>(size_t field, const Json& value)>& bind,
                        std::string_view what = "the file");

// Typed readers: a null leaves the target as it is; another type is an error
// that names the field.
Result<void> ReadText(const Json& value, std::string& target, std::string_view field);
Result<void> ReadInteger(const Json& value, int64_t& target, std::string_view field);
Result<void> ReadNumber(const Json& value, double& target, std::string_view field);
Result<void> ReadTextList(const Json& value, std::vector<std::string>& target,
                          std::string_view field);

// True when a and b are equal under Unicode simple case folding.
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace platform
