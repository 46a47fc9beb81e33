// The least CPU a run of `create` can take with the libraries it is built on:
// the tracker's pages fetched one after another on one connection, each
// decoded by simdjson's fastest parser, every description parsed by md4c with
// nothing rendered, and a given document posted to the converter as the tool
// posts it. No HTML is written and no QR bill made.
// bench/create-bench times it beside the tool.
// Usage: library_floor TOKEN DOCUMENT CONVERTER PAGE-URL...
// SSL_CERT_FILE names the roots to trust, as for the tool.

#include <curl/curl.h>
#include <md4c.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace {

// Write callback for both handles: libcurl hands over a response in chunks, and each is appended
// to the string given as WRITEDATA. The full byte count must be returned, because libcurl aborts
// the transfer on a different number.
size_t Keep(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Callbacks for md4c, which stops parsing on a nonzero result; 0 lets it walk the whole text. The
// assignments in main pick the overload by the type of the field.
int Ignore(MD_BLOCKTYPE, void*, void*) { return 0; }
int Ignore(MD_SPANTYPE, void*, void*) { return 0; }
int Ignore(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

// Reusing one handle lets libcurl keep the connection open between pages. The body is cleared
// first because Keep only appends. True means that the transfer succeeded with status 200;
// otherwise the reason goes to stderr, with status 0 if no response arrived.
bool Fetch(CURL* curl, const std::string& url, std::string& body) {
  body.clear();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  long status = 0;
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_OK && status == 200) return true;
  std::fprintf(stderr, "library_floor: %s: %s, status %ld\n", url.c_str(), curl_easy_strerror(code),
               status);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Five words are the least: the program name, token, document, converter and one page URL.
  if (argc < 5) {
    std::fprintf(stderr, "usage: library_floor TOKEN DOCUMENT CONVERTER PAGE-URL...\n");
    return 2;
  }
  const std::span<char*> args(argv, static_cast<size_t>(argc));
  std::ifstream file(args[2], std::ios::binary | std::ios::ate);
  std::string document(static_cast<size_t>(file.tellg()), '\0');
  file.seekg(0).read(document.data(), static_cast<std::streamsize>(document.size()));
  if (!file) {
    std::fprintf(stderr, "library_floor: cannot read %s\n", args[2]);
    return 1;
  }

  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* tracker = curl_easy_init();
  const std::string authorization = std::string("Authorization: token ") + args[1];
  // The list must outlive the transfers, since the handle keeps only a pointer to it; it is freed
  // at the end of main.
  curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(tracker, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(tracker, CURLOPT_WRITEFUNCTION, Keep);
  if (const char* roots = std::getenv("SSL_CERT_FILE")) {
    curl_easy_setopt(tracker, CURLOPT_CAINFO, roots);
    // Clearing the directory leaves the named file as the source of roots, without libcurl's
    // default certificate folder.
    curl_easy_setopt(tracker, CURLOPT_CAPATH, nullptr);
  }

  // Value initialisation matters: md4c requires its reserved fields to be zero or null.
  MD_PARSER markdown{};
  markdown.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_LATEXMATHSPANS;
  markdown.enter_block = Ignore;
  markdown.leave_block = Ignore;
  markdown.enter_span = Ignore;
  markdown.leave_span = Ignore;
  markdown.text = Ignore;

  // Shared by all pages so its buffers are reused. Each parse invalidates the elements and strings
  // of the one before.
  simdjson::dom::parser json;
  std::string body;
  size_t descriptions = 0;
  for (const char* url : args.subspan(4)) {
    if (!Fetch(tracker, url, body)) return 1;
    // Such a page is fetched, so its request counts towards the time, but it holds no list of
    // issues to decode.
    if (std::string_view(url).ends_with("/version")) continue;
    simdjson::dom::array issues;
    if (json.parse(body).get_array().get(issues) != simdjson::SUCCESS) {
      std::fprintf(stderr, "library_floor: %s: not a list of issues\n", url);
      return 1;
    }
    for (simdjson::dom::element issue : issues) {
      std::string_view text;
      // The view points into the parser's storage, so the text has to be used before the next page
      // is parsed. A null or missing body ends the run, as get_string accepts only a JSON string.
      if (issue["body"].get_string().get(text) != simdjson::SUCCESS) {
        std::fprintf(stderr, "library_floor: %s: an issue without a description\n", url);
        return 1;
      }
      md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &markdown, nullptr);
      ++descriptions;
    }
  }

  // A separate handle keeps the tracker's Authorization header out of the request to the
  // converter.
  CURL* converter = curl_easy_init();
  curl_mime* form = curl_mime_init(converter);
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, "files");
  curl_mime_filename(part, "index.html");
  curl_mime_data(part, document.data(), document.size());
  const std::string convert = std::string(args[3]) + "/forms/chromium/convert/html";
  curl_easy_setopt(converter, CURLOPT_URL, convert.c_str());
  // Setting the form makes this a POST. The handle refers to the form without owning it, so the
  // form is freed only after the transfer.
  curl_easy_setopt(converter, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(converter, CURLOPT_WRITEFUNCTION, Keep);
  std::string pdf;
  curl_easy_setopt(converter, CURLOPT_WRITEDATA, &pdf);
  const CURLcode code = curl_easy_perform(converter);
  if (code != CURLE_OK || pdf.empty()) {
    std::fprintf(stderr, "library_floor: %s: %s\n", convert.c_str(), curl_easy_strerror(code));
    return 1;
  }
  std::printf("%zu descriptions, %zu bytes posted\n", descriptions, document.size());
  curl_mime_free(form);
  curl_easy_cleanup(converter);
  curl_slist_free_all(headers);
  curl_easy_cleanup(tracker);
  curl_global_cleanup();
  return 0;
}
