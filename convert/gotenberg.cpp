#include "convert/gotenberg.hpp"

#include <fmt/format.h>

#include <span>
#include <utility>

#include "platform/http.hpp"
#include "platform/quote.hpp"

namespace convert {

namespace {

constexpr std::string_view kRoute = "/forms/chromium/convert/html";

// Sizes in inches with six decimals, as the server reads them: "8.270000in".
std::string Inches(double value) { return fmt::format("{:.6f}in", value); }

// The start of a refusal's body as its message shows it: `, the server
// answered "…"` with at most 200 printable characters, or nothing when the
// body is empty or cannot be read. The rest of the body goes unread.
std::string AnswerStart(platform::Reader& body) {
  std::string start(4096, '\0');
  size_t got = 0;
  while (got < start.size()) {
    const auto n = body.Read(std::span(start).subspan(got));
    if (!n || *n == 0) break;
    got += *n;
  }
  start.resize(got);
  const std::string excerpt = platform::Excerpt(start, 200);
  return excerpt.empty() ? "" : fmt::format(", the server answered \"{}\"", excerpt);
}

}  // namespace

platform::Result<Service> New(std::string hostname) {
  if (hostname.empty()) return platform::fail("empty hostname");
  return Service(std::move(hostname));
}

platform::Result<std::unique_ptr<platform::Reader>> Service::HtmlToPdf(std::string html) const {
  if (html.empty()) return platform::fail("index.html: empty content passed");
  platform::HttpRequest request{.Method = "POST", .URL = hostname_ + std::string(kRoute)};
  if (auto parsed = platform::CheckURL(request.URL); !parsed) {
    return platform::wrap("creating request", parsed.error());
  }
  // libcurl would call the file text/html after its name; the server wants it as given.
  request.Form = {
      {.Name = "files", .FileName = "index.html", .ContentType = "application/octet-stream"},
      {.Name = "paperWidth", .Data = Inches(8.27)},
      {.Name = "paperHeight", .Data = Inches(11.7)},
      {.Name = "marginTop", .Data = Inches(0)},
      {.Name = "marginBottom", .Data = Inches(0)},
      {.Name = "marginLeft", .Data = Inches(0)},
      {.Name = "marginRight", .Data = Inches(0)},
      {.Name = "skipNetworkIdleEvent", .Data = "true"},
      {.Name = "emulatedMediaType", .Data = "print"},
  };
  // The document goes in afterwards, as the elements of a braced list are copied.
  request.Form.front().Data = std::move(html);
  auto answer = platform::Open(std::move(request));
  if (!answer) return platform::wrap("request sending failed", answer.error());
  if (answer->Status != 200) {
    return platform::fail(fmt::format("resulting file could not be generated: {}{}", answer->Status,
                                      AnswerStart(*answer->Body)));
  }
  return std::move(answer->Body);
}

}  // namespace convert
