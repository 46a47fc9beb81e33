#include "convert/gotenberg.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/loopback.hpp"

namespace convert {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Part {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string data;
};

// What the stand-in received with one conversion request.
struct Received {
  std::string line;  // "POST /forms/chromium/convert/html HTTP/1.1"
  std::string content_type;
  std::vector<std::string> header_names;
  std::vector<Part> parts;  // in the order of the body
};

enum class Answer {
  kPdf,
  kBadRequest,
  kUnavailable,
  kBreakAfterHeaders,
  kBreakInBody,
  kBreakInChunk,
  kVerboseRefusal,  // 500 with a long page of HTML
  kEmpty,           // 200 with no body
  kHtml,            // 200 with a proxy's HTML page
  kTruncated,       // 200 with the first half of the PDF as the whole answer
};

// Bytes that do not compress, so the transfer is as long as the document.
std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return "%PDF-1.7\n" + bytes + "\n%%EOF\n";
}

// A Gotenberg server as the service meets it: the Chromium HTML route reads a
// multipart form and wants a file part named index.html, else 400; it answers
// the PDF with Gotenberg's headers, or fails the way it was told to.
class StandIn {
 public:
  StandIn() {
    server_.Post(std::string(kRoutePattern),
                 [this](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& content) { Convert(req, res, content); });
    running_.emplace(server_);
  }

  std::string url() const { return running_->url(); }
  int port() const { return running_->port(); }
  std::vector<Received> received() const {
    const std::lock_guard lock(mutex_);
    return received_;
  }
  // Set before the service calls: the first answers in order, then answer.
  std::vector<Answer> first;
  Answer answer = Answer::kPdf;
  std::string pdf = Noise(1000);

 private:
  static constexpr std::string_view kRoutePattern = R"(/+forms/chromium/convert/html)";

  void Convert(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& content) {
    Received r{req.method + " " + req.target + " " + req.version,
               req.get_header_value("Content-Type"),
               {},
               {}};
    for (const auto& [name, value] : req.headers) r.header_names.push_back(name);
    if (req.is_multipart_form_data()) {
      content(
          [&](const httplib::MultipartFormData& file) {
            r.parts.push_back({file.name, file.filename, file.content_type, ""});
            return true;
          },
          [&](const char* data, size_t size) {
            r.parts.back().data.append(data, size);
            return true;
          });
    } else {
      content([](const char*, size_t) { return true; });
    }
    const bool has_index = std::any_of(r.parts.begin(), r.parts.end(), [](const Part& p) {
      return p.name == "files" && p.filename == "index.html";
    });
    Answer a = answer;
    {
      const std::lock_guard lock(mutex_);
      if (received_.size() < first.size()) a = first[received_.size()];
      received_.push_back(std::move(r));
    }
    if (!has_index || a == Answer::kBadRequest) {
      res.status = 400;
      res.set_content("Bad Request", "text/plain; charset=UTF-8");
      return;
    }
    res.set_header("Gotenberg-Trace", "5b1f3d8e-0c39-4e5f-9a0b-1c2d3e4f5a6b");
    if (a == Answer::kUnavailable) {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain; charset=UTF-8");
      return;
    }
    if (a == Answer::kVerboseRefusal) {
      res.status = 500;
      res.set_content("<html>\r\n<body>\x1b[1mChromium failed\x1b[0m:\n" + std::string(5000, 'x'),
                      "text/html");
      return;
    }
    res.set_header("Content-Disposition",
                   R"(attachment; filename="5b1f3d8e-0c39-4e5f-9a0b-1c2d3e4f5a6b.pdf")");
    const std::string& body = pdf;
    switch (a) {
      case Answer::kBreakAfterHeaders:
        res.set_content_provider(body.size(), "application/pdf",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      case Answer::kBreakInBody:
        res.set_content_provider(body.size(), "application/pdf",
                                 [&body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;
                                   sink.write(body.data(), body.size() / 2);
                                   return true;
                                 });
        return;
      case Answer::kBreakInChunk:
        res.set_chunked_content_provider("application/pdf",
                                         [&body](size_t offset, httplib::DataSink& sink) {
                                           if (offset > 0) return false;
                                           sink.write(body.data(), body.size() / 2);
                                           return true;
                                         });
        return;
      case Answer::kEmpty:
        res.set_content("", "application/pdf");
        return;
      case Answer::kHtml:
        res.set_content(
            "<!DOCTYPE html>\n<html><body>\x01"
            "Busy</body></html>",
            "text/html; charset=utf-8");
        return;
      case Answer::kTruncated:
        res.set_content(body.substr(0, body.size() / 2), "application/pdf");
        return;
      default:
        res.set_content(body, "application/pdf");
    }
  }

  httplib::Server server_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::optional<testing_support::LoopbackServer> running_;  // last: stops before what handlers use
};

// Reads the stream to its end in pieces of an odd size; the error, if it broke off.
struct Drained {
  std::string bytes;
  std::optional<platform::Error> error;
};
Drained Drain(platform::Reader& reader) {
  Drained out;
  std::vector<char> buffer(7919);
  for (;;) {
    const auto n = reader.Read(buffer);
    if (!n) {
      out.error = n.error();
      return out;
    }
    if (*n == 0) return out;
    out.bytes.append(buffer.data(), *n);
  }
}

constexpr const char* kDocument = "<!DOCTYPE html><html><body><h1>Rechnung</h1></body></html>";

TEST(PdfTest, NewRefusesOnlyAnEmptyHostname) {
  EXPECT_EQ(New("").error().message, "empty hostname");
  EXPECT_TRUE(New("http://gotenberg:3000"));
  EXPECT_TRUE(New("not a url"));  // checked when converting
}

TEST(PdfTest, PostsTheDocumentFirstAndTheEightFields) {
  StandIn server;
  // Over 1 MB, where libcurl would otherwise announce "Expect: 100-continue".
  const std::string html = std::string(kDocument) + std::string(2 << 20, ' ');
  const auto document = New(server.url()).value().HtmlToPdf(html);
  ASSERT_TRUE(document) << document.error().message;

  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  const Received& r = received.front();
  EXPECT_EQ(r.line, "POST /forms/chromium/convert/html HTTP/1.1");
  EXPECT_THAT(r.content_type, StartsWith("multipart/form-data; boundary="));
  for (const char* name :
       {"Expect", "Gotenberg-Trace", "Gotenberg-Output-Filename", "Authorization"}) {
    EXPECT_THAT(r.header_names, ::testing::Not(::testing::Contains(name)));
  }
  ASSERT_EQ(r.parts.size(), 9u);
  EXPECT_EQ(r.parts[0].name, "files");
  EXPECT_EQ(r.parts[0].filename, "index.html");
  EXPECT_EQ(r.parts[0].content_type, "application/octet-stream");
  EXPECT_TRUE(r.parts[0].data == html);
  std::map<std::string, std::string> fields;
  for (size_t i = 1; i < r.parts.size(); ++i) {
    EXPECT_EQ(r.parts[i].filename, "") << r.parts[i].name;
    fields[r.parts[i].name] = r.parts[i].data;
  }
  EXPECT_EQ(fields, (std::map<std::string, std::string>{
                        {"paperWidth", "8.270000in"},
                        {"paperHeight", "11.700000in"},
                        {"marginTop", "0.000000in"},
                        {"marginBottom", "0.000000in"},
                        {"marginLeft", "0.000000in"},
                        {"marginRight", "0.000000in"},
                        {"skipNetworkIdleEvent", "true"},
                        {"emulatedMediaType", "print"},
                    }));
}

TEST(PdfTest, AppendsTheRouteToTheBaseURLAsWritten) {
  StandIn server;
  ASSERT_TRUE(New(server.url() + "/").value().HtmlToPdf(kDocument));
  EXPECT_EQ(server.received().back().line, "POST //forms/chromium/convert/html HTTP/1.1");
}

// Retries without waiting.
Requests Quick() {
  Requests requests;
  requests.Retry.Sleep = [](platform::Duration) {};
  return requests;
}

TEST(PdfTest, ReadsTheWholePdfTryingAgainAfterTransientFaults) {
  StandIn server;
  server.pdf = Noise(6 << 20);
  const Service service = New(server.url(), Quick()).value();
  const std::string url = server.url() + "/forms/chromium/convert/html";
  const std::string refused = "the conversion server at " + server.url() + " sent ";
  struct Case {
    const char* name;
    std::vector<Answer> first;
    Answer answer;
    std::string error;  // a regular expression; empty: the PDF
    size_t tries;
  };
  const Case cases[] = {
      {"pdf", {}, Answer::kPdf, "", 1},
      {"one 503, then the pdf", {Answer::kUnavailable}, Answer::kPdf, "", 2},
      {"broken in the body, then the pdf", {Answer::kBreakInBody}, Answer::kPdf, "", 2},
      {"broken after the headers and in a chunk, then the pdf",
       {Answer::kBreakAfterHeaders, Answer::kBreakInChunk},
       Answer::kPdf,
       "",
       3},
      {"bad request, not tried again",
       {},
       Answer::kBadRequest,
       "resulting file could not be generated: 400, the server answered \"Bad Request\"",
       1},
      {"unavailable throughout",
       {},
       Answer::kUnavailable,
       "request sending failed: POST " + url +
           ": gave up after 4 tries and [0-9.]+ s: 503 Service Unavailable",
       4},
      {"broken throughout",
       {},
       Answer::kBreakInChunk,
       "request sending failed: POST " + url + ": gave up after 4 tries and [0-9.]+ s: .+",
       4},
      {"empty",
       {},
       Answer::kEmpty,
       refused + "an empty answer instead of the invoice: Content-Type application/pdf, first "
                 "bytes \"\"",
       1},
      {"an HTML page",
       {},
       Answer::kHtml,
       refused + "no PDF instead of the invoice: Content-Type text/html; charset=utf-8, first "
                 R"(bytes "<!DOCTYPE html>\\n<html><body>\\x01Busy</body>")",
       1},
      {"truncated",
       {},
       Answer::kTruncated,
       refused + R"(a PDF cut short \(no %%EOF line at its end\) instead of the invoice: )"
                 R"(Content-Type application/pdf, first bytes "%PDF-1\.7\\n.+")",
       1},
  };
  size_t before = 0;
  for (const Case& c : cases) {
    server.first.clear();
    for (size_t i = 0; i < before; ++i) server.first.push_back(Answer::kPdf);
    server.first.insert(server.first.end(), c.first.begin(), c.first.end());
    server.answer = c.answer;
    const auto document = service.HtmlToPdf(kDocument);
    EXPECT_EQ(server.received().size() - before, c.tries) << c.name;
    before = server.received().size();
    if (!c.error.empty()) {
      ASSERT_FALSE(document) << c.name;
      EXPECT_THAT(document.error().message, ::testing::MatchesRegex(c.error)) << c.name;
      continue;
    }
    ASSERT_TRUE(document) << c.name << ": " << document.error().message;
    const Drained read = Drain(**document);
    EXPECT_EQ(read.error, std::nullopt) << c.name;
    EXPECT_TRUE(read.bytes == server.pdf) << c.name << ": " << read.bytes.size() << " bytes";
  }
}

TEST(PdfTest, BoundsThePdf) {
  StandIn server;
  server.pdf = Noise(3 << 20);
  Requests requests = Quick();
  requests.Limits.MaxBody = 2 << 20;
  requests.Limits.MaxBodyName = "limits.maxPdf";
  const auto document = New(server.url(), requests).value().HtmlToPdf(kDocument);
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error().message, "request sending failed: POST " + server.url() +
                                          "/forms/chromium/convert/html: the answer is larger "
                                          "than 2MB (limits.maxPdf)");
  EXPECT_EQ(server.received().size(), 1u);
}

TEST(PdfTest, FailsBeforeAnAnswer) {
  StandIn server;
  const int closed_port = testing_support::ClosedLoopbackPort();
  const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port);
  struct Case {
    const char* name;
    std::string hostname;
    std::string html;
    std::string error;  // the start of the text
  };
  const Case cases[] = {
      {"empty document", server.url(), "", "index.html: empty content passed"},
      {"unreachable", closed, kDocument,
       "request sending failed: POST " + closed + "/forms/chromium/convert/html: "},
      {"password redacted", "http://hb:hunter2@127.0.0.1:" + std::to_string(closed_port), kDocument,
       "request sending failed: POST http://hb:xxxxx@127.0.0.1:"},
      {"not a URL", "http://[::1", kDocument, "creating request: "},
      {"unsupported scheme", "ftp://127.0.0.1", kDocument, "request sending failed: "},
      {"no scheme", "127.0.0.1:" + std::to_string(server.port()), kDocument,
       "request sending failed: POST 127.0.0.1:" + std::to_string(server.port()) +
           "/forms/chromium/convert/html: unsupported protocol scheme \"\""},
      {"host and port without scheme", "localhost:" + std::to_string(server.port()), kDocument,
       "request sending failed: POST localhost:" + std::to_string(server.port()) +
           "/forms/chromium/convert/html: unsupported protocol scheme \"localhost\""},
  };
  for (const Case& c : cases) {
    const auto document = New(c.hostname, Quick()).value().HtmlToPdf(c.html);
    ASSERT_FALSE(document) << c.name;
    EXPECT_THAT(document.error().message, StartsWith(c.error)) << c.name;
    EXPECT_THAT(document.error().message, ::testing::Not(HasSubstr("hunter2"))) << c.name;
  }
  EXPECT_TRUE(server.received().empty());
}

}  // namespace
}  // namespace convert
