#include "convert/gotenberg.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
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
  kHoldHalf,        // sends half of the PDF, the rest once released
  kVerboseRefusal,  // 500 with a long page of HTML
};

// Bytes that do not compress, so the transfer is as long as the document.
std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return "%PDF-1.7\n" + bytes;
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
  // Lets a held answer go on; false when it had already given up waiting.
  bool Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    release_.notify_all();
    return !gaveUp_;
  }

  // Set before the service calls.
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
    {
      const std::lock_guard lock(mutex_);
      received_.push_back(std::move(r));
    }
    if (!has_index || answer == Answer::kBadRequest) {
      res.status = 400;
      res.set_content("Bad Request", "text/plain; charset=UTF-8");
      return;
    }
    res.set_header("Gotenberg-Trace", "5b1f3d8e-0c39-4e5f-9a0b-1c2d3e4f5a6b");
    if (answer == Answer::kUnavailable) {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain; charset=UTF-8");
      return;
    }
    if (answer == Answer::kVerboseRefusal) {
      res.status = 500;
      res.set_content("<html>\r\n<body>\x1b[1mChromium failed\x1b[0m:\n" + std::string(5000, 'x'),
                      "text/html");
      return;
    }
    res.set_header("Content-Disposition",
                   R"(attachment; filename="5b1f3d8e-0c39-4e5f-9a0b-1c2d3e4f5a6b.pdf")");
    const std::string& body = pdf;
    switch (answer) {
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
      case Answer::kHoldHalf:
        res.set_chunked_content_provider(
            "application/pdf", [this, &body](size_t offset, httplib::DataSink& sink) {
              if (offset == 0) {
                sink.write(body.data(), body.size() / 2);
                return true;
              }
              // A client that waited for the whole body would wait forever.
              std::unique_lock lock(mutex_);
              gaveUp_ =
                  !release_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
              lock.unlock();
              sink.write(body.data() + body.size() / 2, body.size() - body.size() / 2);
              sink.done();
              return true;
            });
        return;
      default:
        res.set_content(body, "application/pdf");
    }
  }

  httplib::Server server_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::condition_variable release_;
  bool released_ = false;
  bool gaveUp_ = false;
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

TEST(PdfTest, StreamsTheAnswer) {
  StandIn server;
  server.pdf = Noise(6 << 20);
  const Service service = New(server.url()).value();
  struct Case {
    const char* name;
    Answer answer;
    std::string error;  // of the conversion; empty: a stream
    bool complete;      // the stream reads to its end without an error
  };
  const Case cases[] = {
      {"pdf", Answer::kPdf, "", true},
      {"bad request", Answer::kBadRequest,
       "resulting file could not be generated: 400, the server answered \"Bad Request\"", false},
      {"unavailable", Answer::kUnavailable,
       "resulting file could not be generated: 503, the server answered \"Service Unavailable\"",
       false},
      {"a long refusal, quoted in part", Answer::kVerboseRefusal,
       "resulting file could not be generated: 500, the server answered \"<html> <body> "
       "[1mChromium "
       "failed [0m: " +
           std::string(200 - 38, 'x') + "…\"",
       false},
      {"broken after the headers", Answer::kBreakAfterHeaders, "", false},
      {"broken in the body", Answer::kBreakInBody, "", false},
      {"broken in a chunk", Answer::kBreakInChunk, "", false},
  };
  for (const Case& c : cases) {
    server.answer = c.answer;
    const auto document = service.HtmlToPdf(kDocument);
    if (!c.error.empty()) {
      ASSERT_FALSE(document) << c.name;
      EXPECT_EQ(document.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(document) << c.name << ": " << document.error().message;
    const Drained read = Drain(**document);
    if (c.complete) {
      EXPECT_EQ(read.error, std::nullopt) << c.name << ": " << read.error->message;
      EXPECT_TRUE(read.bytes == server.pdf) << c.name << ": " << read.bytes.size() << " bytes";
    } else {
      ASSERT_TRUE(read.error) << c.name << ": ended after " << read.bytes.size() << " bytes";
      EXPECT_THAT(read.error->message,
                  StartsWith("POST " + server.url() + "/forms/chromium/convert/html: "))
          << c.name;
      EXPECT_LE(read.bytes.size(), server.pdf.size() / 2) << c.name;
    }
  }
}

TEST(PdfTest, ReturnsBeforeTheBodyHasArrived) {
  StandIn server;
  server.pdf = Noise(1 << 20);
  server.answer = Answer::kHoldHalf;
  const auto document = New(server.url()).value().HtmlToPdf(kDocument);
  ASSERT_TRUE(document) << document.error().message;
  std::vector<char> first(1000);
  ASSERT_EQ((*document)->Read(first).value(), first.size());
  ASSERT_TRUE(server.Release()) << "the conversion waited for the whole body";
  const Drained rest = Drain(**document);
  EXPECT_EQ(rest.error, std::nullopt);
  EXPECT_TRUE(std::string(first.begin(), first.end()) + rest.bytes == server.pdf);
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
    const auto document = New(c.hostname).value().HtmlToPdf(c.html);
    ASSERT_FALSE(document) << c.name;
    EXPECT_THAT(document.error().message, StartsWith(c.error)) << c.name;
    EXPECT_THAT(document.error().message, ::testing::Not(HasSubstr("hunter2"))) << c.name;
  }
  EXPECT_TRUE(server.received().empty());
}

}  // namespace
}  // namespace convert
