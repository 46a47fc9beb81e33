/*
 * Imitates Gotenberg's route that turns an HTML form upload into a PDF, with breakages on request.
 * convert() reads the form, logs it and settles under the lock whether this answer is broken;
 * CheckForm then refuses a form that differs from the expected one. Only after that does it
 * answer, with a fixed document or one printed by Chromium, whole or spoilt. The mutex guards the
 * logged forms and the count of broken answers, while the settings are read without it.
 */
#include "tests/standins/gotenberg.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>

#include "tests/support/pdf.hpp"
#include "tests/support/process.hpp"

namespace standins {

Gotenberg::Gotenberg(int port) {
  // As Go servers do; without it small answers wait for the delayed ACK.
  server_.set_tcp_nodelay(true);
  // Takes the form through a content reader, so the handler has to read the body itself.
  server_.Post("/forms/chromium/convert/html",
               [this](const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& read) { convert(req, res, read); });
  running_.emplace(server_, port);
}

Gotenberg::~Gotenberg() {
  // Ends the waits first, so that handlers held in stall_ can return before the server goes.
  stall_.Stop();
  running_.reset();
}

std::vector<std::vector<FormPart>> Gotenberg::forms() const {
  const std::lock_guard lock(mutex_);
  return forms_;
}

void Gotenberg::convert(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& read) {
  std::vector<FormPart> parts;
  if (req.is_multipart_form_data()) {
    read(
        [&](const httplib::MultipartFormData& part) {
          // Called at the start of each part; the content arrives afterwards in one or more
          // pieces, which the second callback appends to the latest part.
          parts.push_back({part.name, part.filename, part.content_type, {}});
          return true;
        },
        [&](const char* data, size_t size) {
          parts.back().content.append(data, size);
          return true;
        });
  } else {
    // Reads the body away so that the connection can carry the next request. The form is logged
    // without parts and gets a 400 below.
    read([](const char*, size_t) { return true; });
  }
  Breakage breaks = breakage;
  {
    const std::lock_guard lock(mutex_);
    forms_.push_back(parts);
    // Settled under the same lock as the count, so parallel requests cannot overrun the limit. A
    // breakage counts even when the form is then refused.
    if (faulty_answers >= 0 && broken_ >= faulty_answers) breaks = Breakage::None;
    if (breaks != Breakage::None) ++broken_;
  }
  if (const std::string wrong = CheckForm(parts); !wrong.empty()) {
    res.status = 400;
    res.set_content("Invalid form data: " + wrong, "text/plain; charset=UTF-8");
    return;
  }
  // CheckForm has passed, so there is a first part and it is the HTML. Each request overwrites the
  // file, also when its answer is broken afterwards.
  if (keep) std::ofstream(*keep, std::ios::binary | std::ios::trunc) << parts.front().content;
  if (breaks == Breakage::Status503 || breaks == Breakage::Status429) {
    res.status = breaks == Breakage::Status503 ? 503 : 429;
    if (!retry_after.empty()) res.set_header("Retry-After", retry_after);
    res.set_content(res.status == 503 ? "Service Unavailable" : "Too Many Requests",
                    "text/plain; charset=UTF-8");
    return;
  }
  if (breaks == Breakage::Silent) {
    stall_.Forever();
    res.status = 500;
    return;
  }
  // Keeps the success status, so only the content type and the body give it away.
  if (breaks == Breakage::Html) {
    res.set_content("<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>",
                    "text/html");
    return;
  }
  std::string document;
  if (pdf) {
    document = *pdf;
  } else {
    auto printed = PrintWithChromium(parts.front().content);
    // A failed print is a 500 with Chromium's log as its text, which helps to tell it from an
    // intended breakage.
    if (!printed) {
      res.status = 500;
      res.set_content(printed.error(), "text/plain; charset=UTF-8");
      return;
    }
    document = std::move(*printed);
  }
  if (breaks == Breakage::Empty) document.clear();
  // Shortened before the size is taken, so the HTTP answer is complete and only the PDF is
  // damaged. MidBody instead announces the full size and stops half-way.
  if (breaks == Breakage::Truncated) document.resize(document.size() / 2);
  const size_t size = document.size();
  const bool stalls = breaks == Breakage::HeadersStall || breaks == Breakage::BodyStall;
  // Of 1000 bytes, AfterHeaders and HeadersStall send none, MidBody and BodyStall 500, the others
  // all.
  const size_t cut = breaks == Breakage::AfterHeaders || breaks == Breakage::HeadersStall ? 0
                     : breaks == Breakage::MidBody || breaks == Breakage::BodyStall       ? size / 2
                                                                                          : size;
  const bool drip = breaks == Breakage::Drip;
  // An empty document has no bytes for a provider to send.
  if (size == 0) return res.set_content("", "application/pdf");
  res.set_content_provider(size, "application/pdf",
                           [this, document = std::move(document), cut, stalls, drip](
                               size_t offset, size_t length, httplib::DataSink& sink) {
                             if (drip) {
                               return stall_.Pause(std::chrono::milliseconds(200)) &&
                                      sink.write(document.data() + offset, 1);
                             }
                             if (offset >= cut) {
                               if (stalls) stall_.Forever();
                               return false;  // closes the connection before the end
                             }
                             // Sends at most 64 KiB at a time and stops exactly at the cut; the
                             // next call then arrives with offset equal to cut.
                             const size_t n = std::min({length, cut - offset, size_t{64 * 1024}});
                             return sink.write(document.data() + offset, n);
                           });
}

// Returns what is wrong with the form, or an empty text when it is right. The file must come
// first; the fields may follow in any order.
std::string CheckForm(const std::vector<FormPart>& parts) {
  static const std::map<std::string, std::string> fields = {
      {"paperWidth", "8.270000in"},     {"paperHeight", "11.700000in"},
      {"marginTop", "0.000000in"},      {"marginBottom", "0.000000in"},
      {"marginLeft", "0.000000in"},     {"marginRight", "0.000000in"},
      {"skipNetworkIdleEvent", "true"}, {"emulatedMediaType", "print"},
  };
  // One file and eight fields. As unknown and repeated names are refused below, the right count
  // also proves that no field is missing.
  if (parts.size() != 1 + fields.size()) {
    return "the form has " + std::to_string(parts.size()) + " parts, not 9";
  }
  const FormPart& file = parts.front();
  if (file.name != "files" || file.filename != "index.html" ||
      file.content_type != "application/octet-stream") {
    return "the first part is not the file index.html of type application/octet-stream";
  }
  std::map<std::string, int> seen;
  for (size_t i = 1; i < parts.size(); ++i) {
    const auto field = fields.find(parts[i].name);
    if (field == fields.end()) return "unknown form field '" + parts[i].name + "'";
    if (!parts[i].filename.empty()) return "form field '" + parts[i].name + "' is a file";
    // Compared as text, so "8.27in" is refused although it is the same width as "8.270000in".
    if (parts[i].content != field->second) {
      return "form field '" + parts[i].name + "' is '" + parts[i].content + "'";
    }
    if (++seen[parts[i].name] > 1) return "form field '" + parts[i].name + "' twice";
  }
  return "";
}

// Works in a temporary directory with its own browser profile, so parallel prints do not share
// files. The PDF is read into memory before that directory goes out of scope.
std::expected<std::string, std::string> PrintWithChromium(const std::string& html) {
  const testing_support::TempDir dir;
  const std::string document = dir.Write("index.html", html);
  const std::string pdf = dir.path() + "/index.pdf";
  std::string log;
  const int status = testing_support::PrintToPdf(document, pdf, dir.path() + "/profile", &log);
  std::string bytes = testing_support::ReadFile(pdf);
  // A zero exit status is not enough: the output must also begin like a PDF, so an empty or
  // foreign file is reported with the log.
  if (status != 0 || !bytes.starts_with("%PDF-")) {
    return std::unexpected("chromium ended with status " + std::to_string(status) + ": " + log);
  }
  return bytes;
}

}  // namespace standins
