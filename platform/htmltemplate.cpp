#include "platform/htmltemplate.hpp"

#include <fmt/format.h>

#include "platform/fatal.hpp"
#include "platform/htmlescape.hpp"

namespace platform {

std::span<TemplateData> ObjectList(TemplateData& list, size_t n) {
  list = TemplateData(kainjow::mustache::list(n, TemplateData(TemplateData::type::object)));
  // The list was just created here and is not const; the engine merely has no
  // accessor that allows writing to it.
  return const_cast<kainjow::mustache::list&>(list.list_value());
}

Result<std::string> RenderHTML(std::string_view name, std::string_view text,
                               const TemplateData& data, size_t sizeHint) {
  kainjow::mustache::mustache tmpl{std::string(text)};
  if (!tmpl.is_valid()) {
    Abort(fmt::format("template {}: {}", name, tmpl.error_message()));
  }
  tmpl.set_custom_escape([](const std::string& s) { return EscapeHTML(s); });
  std::string out;
  out.reserve(sizeHint);
  tmpl.render(data, [&out](const std::string& s) { out += s; });
  if (!tmpl.is_valid()) return fail(fmt::format("template {}: {}", name, tmpl.error_message()));
  return out;
}

}  // namespace platform
