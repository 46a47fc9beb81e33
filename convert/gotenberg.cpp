#include "convert/gotenberg.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "convert/pdfcheck.hpp"
#include "platform/http.hpp"
#include "platform/quote.hpp"
#include "platform/url.hpp"

namespace convert {

namespace {

constexpr std::string_view kRoute = "/forms/chromium/convert/html";

// Sizes in inches with six decimals, as the server reads them: "8.270000in".
std::string Inches(double value) { return fmt::format("{:.6f}in", value); }

// The start of a refusal's body as its message shows it: `, the server
// answered "…"` with at most 200 printable characters, or nothing when the
// body is empty.
std::string AnswerStart(std::string_view body) {
  const std::string excerpt = platform::Excerpt(body.substr(0, 4096), 200);
  return excerpt.empty() ? "" : fmt::format(", the server answered \"{}\"", excerpt);
}

}  // namespace

platform::Result<Service> New(std::string hostname, Requests requests) {
  if (hostname.empty()) return platform::fail("empty hostname");
  return Service(std::move(hostname), std::move(requests));
}

platform::Result<std::unique_ptr<platform::Reader>> Service::HtmlToPdf(std::string html) const {
  std::vector<std::string> pieces;
  pieces.push_back(std::move(html));
  return HtmlToPdf(std::move(pieces));
}

platform::Result<std::unique_ptr<platform::Reader>> Service::HtmlToPdf(
    std::vector<std::string> pieces) const {
  if (std::ranges::all_of(pieces, &std::string::empty)) {
    return platform::fail("index.html: empty content passed");
  }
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
  request.Form.front().Pieces = std::move(pieces);
  request.Limits = requests_.Limits;
  auto answer = platform::SendRetrying(request, requests_.Retry);
  if (!answer) return platform::wrap("request sending failed", answer.error());
  if (answer->Status != 200) {
    return platform::fail(fmt::format("resulting file could not be generated: {}{}", answer->Status,
                                      AnswerStart(answer->Body)));
  }
  if (const std::string wrong = CheckPDF(answer->Body); !wrong.empty()) {
    return platform::fail(fmt::format(
        "the conversion server at {} sent {} instead of the invoice: Content-Type {}, first bytes "
        "{}",
        platform::RedactURL(hostname_), wrong, answer->Header("Content-Type").value_or("(none)"),
        FirstBytes(answer->Body)));
  }
  return std::make_unique<platform::StringReader>(std::move(answer->Body));
}

}  // namespace convert
