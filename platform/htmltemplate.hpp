#pragma once

#include <kainjow/mustache.hpp>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

using TemplateData = kainjow::mustache::data;

// Sets `list` to a list of n empty objects and returns them to be filled in
// place; building the list with the engine's push_back would copy each element,
// and copy them all again whenever the list grows.
std::span<TemplateData> ObjectList(TemplateData& list, size_t n);

// Renders a built-in mustache template. {{x}} escapes with EscapeHTML,
// {{{x}}} inserts trusted markup unchanged. A template that does not parse is
// a fault of the build and ends the process. Room for sizeHint bytes of
// output is made up front.
Result<std::string> RenderHTML(std::string_view name, std::string_view text,
                               const TemplateData& data, size_t sizeHint = 0);

}  // namespace platform
