#include "platform/htmltemplate.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "platform/htmlescape.hpp"

namespace platform {

Result<std::string> RenderHTML(std::string_view name, std::string_view text,
                               const TemplateData& data) {
  kainjow::mustache::mustache tmpl{std::string(text)};
  if (!tmpl.is_valid()) {
    fmt::print(stderr, "template {}: {}\n", name, tmpl.error_message());
    std::abort();
  }
  tmpl.set_custom_escape([](const std::string& s) { return EscapeHTML(s); });
  std::string out = tmpl.render(data);
  if (!tmpl.is_valid()) return fail(fmt::format("template {}: {}", name, tmpl.error_message()));
  return out;
}

}  // namespace platform
