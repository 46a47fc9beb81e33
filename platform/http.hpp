#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/reader.hpp"

namespace platform {

// One part of a multipart/form-data body. An empty file name makes a plain
// field; an empty content type sends none.
struct FormPart {
  std::string Name{};
  std::string FileName{};
  std::string ContentType{};
  std::string Data{};
};

// An HTTP request over http or https. Redirects are followed; the path is sent
// exactly as written (no "." or ".." resolution); TCP keep-alive is on and no
// overall time limit is set.
struct HttpRequest {
  std::string Method = "GET";
  std::string URL{};
  std::vector<std::string> Headers{};  // "Name: value"; line breaks are refused
  std::string Body{};                  // sent when not empty and Form is empty
  std::vector<FormPart> Form{};        // not empty: sent as multipart/form-data, in order
};

// The status and header lines of the final answer (after redirects).
struct HttpHead {
  long Status = 0;
  std::string StatusLine;                                    // code and reason, "404 Not Found"
  std::vector<std::pair<std::string, std::string>> Headers;  // in the order received

  // The first header of that name, compared without regard to case.
  std::optional<std::string_view> Header(std::string_view name) const;
  bool OK() const { return Status >= 200 && Status <= 299; }
};

// A complete answer.
struct HttpResponse : HttpHead {
  std::string Body;
};

// An answer whose body is still on the way: Body reads it from the open
// transfer, and a transfer that breaks off is a read error.
struct HttpStream : HttpHead {
  std::unique_ptr<Reader> Body;
};

// Checks that url parses as a URL; the error shows it redacted.
Result<void> CheckURL(std::string_view url);

// Sends the request and collects the whole answer. Any answer is a response,
// whatever its status; transport failures are errors that show the URL redacted.
Result<HttpResponse> Send(const HttpRequest& request);

// Sends the request and returns as soon as the final answer's headers have
// arrived; errors as for Send, and the body's read errors alike. The open
// transfer holds the request; handing it over saves a copy of its body.
Result<HttpStream> Open(const HttpRequest& request);
Result<HttpStream> Open(HttpRequest&& request);

}  // namespace platform
