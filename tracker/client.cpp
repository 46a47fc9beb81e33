#include "tracker/client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/jsonbind.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace tracker {

namespace {

using platform::fail;
using platform::Result;

// A version text read by the usual rule of release versions: an optional "v",
// one or more numbers separated by points, then an optional pre-release tag
// ("-rc1", or letters right after the numbers: "1.2.0rc1") and optional build
// metadata after "+" ("+dev-12-gabc"). Tags are made of letters, digits and
// "-.~".
struct Version {
  std::vector<uint64_t> numbers;
  bool prerelease = false;
};

bool TagChar(char c) { return platform::IsAlnum(c) || c == '-' || c == '.' || c == '~'; }

bool ValidTag(std::string_view tag) {
  return !tag.empty() && !tag.starts_with('.') && !tag.ends_with('.') &&
         tag.find("..") == tag.npos && std::all_of(tag.begin(), tag.end(), TagChar);
}

std::optional<Version> ParseVersion(std::string_view s) {
  if (s.starts_with('v')) s.remove_prefix(1);
  Version v;
  while (true) {
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc{}) return std::nullopt;
    v.numbers.push_back(n);
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    if (!s.starts_with('.')) break;
    s.remove_prefix(1);
  }
  const size_t plus = s.find('+');
  if (plus != s.npos) {
    if (!ValidTag(s.substr(plus + 1))) return std::nullopt;
    s = s.substr(0, plus);
  }
  if (!s.empty()) {
    if (s.starts_with('-')) s.remove_prefix(1);
    if (!ValidTag(s)) return std::nullopt;
    v.prerelease = true;
  }
  return v;
}

// Numbers compared in order (missing ones count as 0); at equal numbers a
// pre-release comes before its release. Build metadata is not compared.
bool Older(const Version& a, const Version& b) {
  const size_t n = std::max(a.numbers.size(), b.numbers.size());
  for (size_t i = 0; i < n; ++i) {
    const uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
    const uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x < y;
  }
  return a.prerelease && !b.prerelease;
}

struct Message {
  std::string message;
};
constexpr std::array<platform::JsonMember<Message>, 1> kMessageMembers{{
    {"message", platform::ReadMember<&Message::message>},
}};

struct VersionAnswer {
  std::string version;
};
constexpr std::array<platform::JsonMember<VersionAnswer>, 1> kVersionMembers{{
    {"version", platform::ReadMember<&VersionAnswer::version>},
}};

// The request as errors name it, the way the HTTP client names it in a failed transfer.
std::string Named(std::string_view url) { return "GET " + platform::RedactURL(url); }

// An answer that is not the JSON the request asks for, named by its request.
std::unexpected<platform::Error> Unreadable(std::string_view url, const platform::Error& cause) {
  return platform::wrap(Named(url) + ": unreadable answer", cause);
}

// The answer's JSON "message" with the status where it has a non-empty one
// ("The target couldn't be found. (404)"), else the request and the status
// line: Gitea hides the message of a 500 in production.
std::string ErrorText(const platform::HttpResponse& response, std::string_view url) {
  Message m;
  const auto read = platform::ParseJSON(response.Body, [&](platform::JsonValue& body) {
    return platform::ReadObject(body, m, kMessageMembers, "the answer");
  });
  return read && !m.message.empty() ? fmt::format("{} ({})", m.message, response.Status)
                                    : fmt::format("{}: {}", Named(url), response.StatusLine);
}

// Whether the URL begins with http:// or https://, the scheme in any letter case.
bool HttpScheme(std::string_view url) {
  const size_t end = url.find("://");
  if (end == url.npos) return false;
  const std::string_view scheme = url.substr(0, end);
  return platform::EqualFold(scheme, "http") || platform::EqualFold(scheme, "https");
}

// A character that would end or split a header line.
bool HeaderBreaking(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
}

}  // namespace

Result<Client> Client::New(std::string_view url, std::string token, Requests requests) {
  if (!HttpScheme(url)) {
    // Not shown: without a scheme, user information in it cannot be told apart.
    return fail(
        "the tracker URL (GITEA_URL, or \"url\" under \"gitea\" in the configuration) must "
        "begin with http:// or https://");
  }
  if (std::ranges::any_of(token, HeaderBreaking)) {
    return fail(
        "the tracker token (GITEA_TOKEN, or \"token\" under \"gitea\" in the "
        "configuration) holds a control character");
  }
  if (url.ends_with('/')) url.remove_suffix(1);
  Client client{std::string(url), std::move(token), std::move(requests)};
  HB_TRY(client.checkVersion());
  return client;
}

Result<std::string> DecodeVersion(std::string_view body) {
  VersionAnswer answer;
  HB_TRY(platform::ParseJSON(body, [&](platform::JsonValue& value) {
    return platform::ReadObject(value, answer, kVersionMembers, "the version answer");
  }));
  return std::move(answer.version);
}

bool VersionOlder(std::string_view version, std::string_view than) {
  const auto a = ParseVersion(version);
  const auto b = ParseVersion(than);
  return a && b && Older(*a, *b);
}

Result<void> Client::checkVersion() {
  const std::string path = "/version";
  const auto response = HB_TRY(get(path, false));
  auto version = DecodeVersion(response.Body);
  if (!version) return Unreadable(apiURL(path), version.error());
  version_ = std::move(*version);
  if (platform::TrimSpace(version_).empty()) {
    return fail(fmt::format("Malformed version: {}", version_));
  }
  // Blanks around the number are no version either.
  if (!ParseVersion(version_)) return fail(fmt::format("unknown version: {}", version_));
  if (VersionOlder(version_, kMinimumVersion)) {
    return fail(fmt::format("gitea server at {} is older than {}", platform::RedactURL(url_),
                            kMinimumVersion));
  }
  return {};
}

platform::HttpRequest Client::request(const std::string& path, bool json) const {
  std::vector<std::string> headers;
  if (!token_.empty()) headers.push_back("Authorization: token " + token_);
  if (json) headers.emplace_back("Content-Type: application/json");
  platform::HttpRequest request{.URL = apiURL(path), .Headers = std::move(headers)};
  request.Limits = requests_.Limits;
  return request;
}

Result<platform::HttpResponse> Client::get(const std::string& path, bool json) const {
  const platform::HttpRequest sent = request(path, json);
  auto response = HB_TRY(platform::SendRetrying(sent, requests_.Retry));
  if (!response.OK()) return fail(ErrorText(response, sent.URL));
  return response;
}

Result<std::vector<std::optional<Issue>>> Client::ListRepoIssues(
    std::string_view owner, std::string_view repo, const ListIssueOptions& options) const {
  std::vector<std::optional<Issue>> issues;
  HB_TRY(ListRepoIssues(owner, repo, options,
                        [&issues](std::vector<std::optional<Issue>>&& page) -> Result<void> {
                          if (issues.empty()) {
                            issues = std::move(page);
                          } else {
                            std::ranges::move(page, std::back_inserter(issues));
                          }
                          return {};
                        }));
  return issues;
}

namespace {

// The pages of a listing from the first on, and what they came to so far.
class Listing {
 public:
  Listing(std::string_view owner, std::string_view repo, const ListIssueOptions& options,
          const std::function<Result<void>(std::vector<std::optional<Issue>>&&)>& onPage)
      : owner_(owner), repo_(repo), options_(options), onPage_(onPage) {}

  // Takes the answer for a page: whether the listing goes on after it.
  Result<bool> Take(int64_t page, const platform::HttpResponse& response, const std::string& url) {
    if (!response.OK()) return fail(ErrorText(response, url));
    auto decoded = DecodeIssues(response.Body);
    if (!decoded) return Unreadable(url, decoded.error());
    auto batch = std::move(*decoded);
    if (batch.empty()) return false;
    // A server that ignores "page" would send the first page forever.
    if (first_ && batch.front() == *first_) {
      return fail(fmt::format("the tracker answered page {} of {}/{} with page 1 again", page,
                              owner_, repo_));
    }
    if (!first_) {
      first_ = batch.front();
      firstPageSize_ = batch.size();
    }
    const size_t batchSize = batch.size();
    listed_ += batchSize;
    std::vector<std::optional<Issue>> kept;
    kept.reserve(batch.size());
    for (auto& issue : batch) {
      if (issue && !seen_.insert(Key(*issue)).second) continue;
      kept.push_back(std::move(issue));
    }
    kept_ += kept.size();
    HB_TRY(onPage_(std::move(kept)));
    if (options_.Progress) options_.Progress(kept_);

    // The server caps the page size without saying so; its count tells when to stop.
    total_.reset();
    if (const auto header = response.Header("X-Total-Count")) {
      int64_t total = 0;
      const auto [end, ec] =
          std::from_chars(header->data(), header->data() + header->size(), total);
      if (ec == std::errc{} && end == header->data() + header->size()) {
        if (static_cast<int64_t>(listed_) >= total) return false;
        total_ = total;
      }
    } else if (batchSize < firstPageSize_) {
      return false;  // without a count, a short page is the last one
    }
    return true;
  }

  // How many more pages the last page's count promises at the first page's
  // size; one without a count.
  size_t PagesAhead() const {
    if (!total_ || firstPageSize_ == 0) return 1;
    const auto left = static_cast<uint64_t>(*total_) - listed_;
    const uint64_t pages = left / firstPageSize_ + (left % firstPageSize_ != 0 ? 1 : 0);
    return static_cast<size_t>(std::clamp<uint64_t>(pages, 1, kMostPagesAhead));
  }

 private:
  // Bounds the page numbers that an outlandish count would reach.
  static constexpr uint64_t kMostPagesAhead = 1 << 20;

  // The id where the tracker sends one, else the repository and the number.
  static std::string Key(const Issue& issue) {
    if (issue.ID) return fmt::format("#{}", *issue.ID);
    std::string name = issue.Repository ? issue.Repository->Name : "";
    std::ranges::transform(name, name.begin(), platform::ToLower);
    return fmt::format("{}#{}", name, issue.Index);
  }

  std::string_view owner_;
  std::string_view repo_;
  const ListIssueOptions& options_;
  const std::function<Result<void>(std::vector<std::optional<Issue>>&&)>& onPage_;
  std::optional<std::optional<Issue>> first_;  // the first entry of the first page
  size_t firstPageSize_ = 0;
  size_t listed_ = 0;  // entries on the pages so far, repeats included
  size_t kept_ = 0;
  std::set<std::string> seen_;
  std::optional<int64_t> total_;  // the last page's count, when more are to come
};

}  // namespace

Result<void> Client::ListRepoIssues(
    std::string_view owner, std::string_view repo, const ListIssueOptions& options,
    const std::function<Result<void>(std::vector<std::optional<Issue>>&&)>& onPage) const {
  const std::string_view segments[] = {owner, repo};
  for (size_t i = 0; i < std::size(segments); ++i) {
    if (segments[i].empty()) return fail(fmt::format("path segment [{}] is empty", i));
  }
  const std::string path =
      fmt::format("/repos/{}/{}/issues", platform::PathEscape(owner), platform::PathEscape(repo));
  const auto time = [](const platform::Time& t) {
    return platform::QueryEscape(platform::FormatRFC3339(t));
  };
  const auto pagePath = [&](int64_t page) {
    // Keys in alphabetical order: before, limit, page, since, state, type.
    std::string query;
    if (options.Before) query += "before=" + time(*options.Before) + "&";
    query += fmt::format("limit={}&page={}&", options.PageSize, page);
    if (options.Since) query += "since=" + time(*options.Since) + "&";
    if (!options.State.empty()) query += "state=" + platform::QueryEscape(options.State) + "&";
    query += "type=";
    return path + "?" + query;
  };

  Listing listing(owner, repo, options, onPage);
  int64_t page = std::max(options.Page, 1);
  for (bool more = true; more;) {
    const size_t ahead = listing.PagesAhead();
    if (ahead == 1) {
      // Without a count, one after another: where the pages end shows only in their sizes.
      const std::string at = pagePath(page);
      const auto response = HB_TRY(platform::SendRetrying(request(at, true), requests_.Retry));
      more = HB_TRY(listing.Take(page, response, apiURL(at)));
      ++page;
      continue;
    }
    const int64_t from = page;
    platform::HttpBatch batch(
        [&](size_t i) { return request(pagePath(from + static_cast<int64_t>(i)), true); }, ahead,
        requests_.Retry, kPagesInFlight);
    while (more) {
      auto response = HB_TRY(batch.Next());
      if (!response) break;
      more = HB_TRY(listing.Take(page, *response, apiURL(pagePath(page))));
      ++page;
    }
  }
  return {};
}

}  // namespace tracker
