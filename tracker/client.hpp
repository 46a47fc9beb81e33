#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/http.hpp"
#include "tracker/records.hpp"

namespace tracker {

// The version text of the tracker's answer to GET /version; fails on an
// answer that is no such object.
platform::Result<std::string> DecodeVersion(std::string_view body);

// Whether a release version ("1.21.4", "v1.2.0-rc1+dev") comes before
// another; false where either is none.
bool VersionOlder(std::string_view version, std::string_view than);

// How the client's requests are bounded and retried.
struct Requests {
  platform::HttpLimits Limits{};  // of each request, its retries included
  platform::RetryPolicy Retry{};
};

// A client of the Gitea REST API, version 1, authenticated by an access token.
class Client {
 public:
  // The oldest server version the client works with.
  static constexpr std::string_view kMinimumVersion = "1.11.0";

  // Connects to the server at url (one trailing "/" is cut) and checks that its
  // version is kMinimumVersion or later. An empty token sends no credentials.
  // Every request is sent with the bounds and retries of requests.
  static platform::Result<Client> New(std::string_view url, std::string token,
                                      Requests requests = {});

  // How many pages of a listing are on the way at once.
  static constexpr size_t kPagesInFlight = 4;

  // Lists the issues of owner/repo page by page, from options.Page until a
  // page comes back empty, the count in X-Total-Count has been reached or, without
  // a count, a page is shorter than the first, and hands each page's issues to
  // onPage in page order. Once a page's count tells how many pages are left,
  // they are fetched kPagesInFlight at a time; without one, one after another.
  // An issue that a later page repeats (paging by offset does when issues
  // change in between) is kept once, by its id, or without one by its
  // repository and number. Fails when a later page repeats the first. Absent
  // entries stay absent. A failure of onPage ends the listing with it, the
  // pages on the way cancelled.
  platform::Result<void> ListRepoIssues(
      std::string_view owner, std::string_view repo, const ListIssueOptions& options,
      const std::function<platform::Result<void>(std::vector<std::optional<Issue>>&&)>& onPage)
      const;

  // The whole listing as one list, in page order.
  platform::Result<std::vector<std::optional<Issue>>> ListRepoIssues(
      std::string_view owner, std::string_view repo, const ListIssueOptions& options) const;

  // The version text the server reported.
  const std::string& ServerVersion() const { return version_; }

 private:
  Client(std::string url, std::string token, Requests requests)
      : url_(std::move(url)), token_(std::move(token)), requests_(std::move(requests)) {}

  std::string apiURL(const std::string& path) const { return url_ + "/api/v1" + path; }
  // GET apiURL(path) with the token, as JSON when json is set.
  platform::HttpRequest request(const std::string& path, bool json) const;
  // GET apiURL(path); an answer outside 2xx is an error.
  platform::Result<platform::HttpResponse> get(const std::string& path, bool json) const;
  platform::Result<void> checkVersion();

  std::string url_;
  std::string token_;
  Requests requests_;
  std::string version_;
};

}  // namespace tracker
