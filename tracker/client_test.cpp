#include "tracker/client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/timepoint.hpp"
#include "tests/standins/gitea.hpp"

namespace tracker {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "s3cr3t-t0ken";

// The result is unwrapped without a check, so pass only literals that are valid RFC 3339.
platform::Time At(const char* rfc3339) { return platform::ParseRFC3339(rfc3339).value(); }

using Seen = standins::SeenRequest;

// Expects kToken, so a client made with that token is let in, while one made with "wrong-token" is
// turned away.
struct StandIn : standins::Gitea {
  StandIn() : Gitea(kToken) {}
};

ListIssueOptions InState(std::string state) {
  ListIssueOptions options;
  options.PageSize = 99999;
  options.State = std::move(state);
  return options;
}

// An absent issue becomes -1, a number no test issue has, so an unexpected null entry fails the
// comparison instead of being dereferenced.
std::vector<int64_t> Numbers(const std::vector<std::optional<Issue>>& issues) {
  std::vector<int64_t> numbers;
  for (const auto& issue : issues) numbers.push_back(issue ? issue->Index : -1);
  return numbers;
}

// 120 closed issues, one per hour from 2025-02-01 00:00 (+01:00), with five
// open ones in between.
std::vector<standins::TrackerIssue> Backlog() {
  std::vector<standins::TrackerIssue> issues;
  for (int64_t n = 1; n <= 125; ++n) {
    // Issue n lies n - 1 hours after the start, so number 26 gets 2025-02-02T01:00:00+01:00. The
    // hours are added to the instant, and the same offset is put back for formatting.
    const auto t = platform::FromCivil({2025, 2, 1, 0, 0, 0, 0}, std::chrono::hours{1}).instant +
                   std::chrono::hours{n - 1};
    const std::string updated = platform::FormatRFC3339({t, std::chrono::hours{1}});
    standins::TrackerIssue issue;
    issue.number = n;
    // Numbers 25, 50, 75, 100 and 125 are open. The 120 closed ones fill pages of 50, 50 and 20,
    // so the last page is a short one.
    issue.state = n % 25 == 0 ? "open" : "closed";
    issue.updated = updated;
    issues.push_back(issue);
  }
  return issues;
}

// The numbers of the Backlog's closed issues.
std::vector<int64_t> ClosedInBacklog() {
  std::vector<int64_t> closed;
  for (int64_t n = 1; n <= 125; ++n) {
    // Must follow the same rule as the state in Backlog, or the listings compared with this list
    // will fail.
    if (n % 25 != 0) closed.push_back(n);
  }
  return closed;
}

// A missing patch number counts as zero, a leading "v" is allowed, and a pre-release sorts before
// its release: 1.11.0-rc1 is too old although 1.11.0 is accepted. Blank text is "malformed", other
// unreadable text is "unknown", and both messages repeat the text exactly, white space included.
TEST(ClientTest, NewChecksTheServerVersion) {
  StandIn tracker;
  struct Case {
    std::string version;
    std::string error;  // empty: accepted
  };
  const std::string older = "gitea server at " + tracker.url() + " is older than 1.11.0";
  const Case cases[] = {
      {"1.21.4", ""},
      {"1.11.0", ""},
      {"1.11", ""},
      {"v1.22.0", ""},
      {"1.21.4+dev-12-gabc", ""},
      {"1.22.0-rc1", ""},
      {"1.22.0rc1", ""},
      {"1.10.9", older},
      {"0.9.99", older},
      {"1.11.0-rc1", older},
      {"", "Malformed version: "},
      {" ", "Malformed version:  "},
      {"\t\r\n", "Malformed version: \t\r\n"},
      {" 1.21.4", "unknown version:  1.21.4"},
      {"1.21.4\n", "unknown version: 1.21.4\n"},
      {"nightly", "unknown version: nightly"},
      {"1.x.0", "unknown version: 1.x.0"},
      {"1..0", "unknown version: 1..0"},
      {"1.21.4+", "unknown version: 1.21.4+"},
  };
  for (const auto& c : cases) {
    tracker.version = c.version;
    const auto client = Client::New(tracker.url(), kToken);
    if (c.error.empty()) {
      ASSERT_TRUE(client) << c.version << ": " << client.error().message;
      EXPECT_EQ(client->ServerVersion(), c.version);
    } else {
      ASSERT_FALSE(client) << c.version;
      EXPECT_EQ(client.error().message, c.error);
    }
  }
}

TEST(ClientTest, NewSendsTheTokenOnlyWhenThereIsOne) {
  StandIn tracker;
  ASSERT_TRUE(Client::New(tracker.url() + "/", kToken));
  ASSERT_TRUE(Client::New(tracker.url(), ""));
  const auto seen = tracker.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line, "GET /api/v1/version HTTP/1.1");
  EXPECT_EQ(seen[0].authorization, std::string("token ") + kToken);
  EXPECT_EQ(seen[1].line, "GET /api/v1/version HTTP/1.1");
  EXPECT_EQ(seen[1].authorization, "");
}

// Covers a refused token, a wrong base path and a connection that cannot be made. The password in
// the last URL must come out as xxxxx, while the user name and the address stay readable.
TEST(ClientTest, NewFailsWithoutShowingSecrets) {
  StandIn tracker;
  const int closed_port = testing_support::ClosedLoopbackPort();
  const std::string closed = "127.0.0.1:" + std::to_string(closed_port);
  struct Case {
    std::string url;
    std::string token;
    std::string error;  // the text, or a part of it for transport failures
  };
  const Case cases[] = {
      {tracker.url(), "wrong-token", "invalid username, password or token"},
      {tracker.url() + "/gitea", kToken, "404 Not Found"},
      {"http://hb:hunter2@" + closed, kToken,
       "GET http://hb:xxxxx@" + closed + "/api/v1/version: "},
  };
  for (const auto& c : cases) {
    const auto client = Client::New(c.url, c.token);
    ASSERT_FALSE(client) << c.url;
    // A part is enough here because the text after the URL of a failed connection comes from the
    // transport layer and is not fixed by this test.
    EXPECT_THAT(client.error().message, HasSubstr(c.error));
    EXPECT_THAT(client.error().message, Not(HasSubstr(c.token)));
    EXPECT_THAT(client.error().message, Not(HasSubstr("hunter2")));
  }
}

TEST(ClientTest, NewRefusesUnsafeSettingsBeforeAnyRequest) {
  StandIn tracker;
  const std::string host = "127.0.0.1:" + std::to_string(tracker.port());
  const std::string scheme =
      "the tracker URL (GITEA_URL, or \"url\" under \"gitea\" in the configuration) must begin "
      "with http:// or https://";
  const std::string control =
      "the tracker token (GITEA_TOKEN, or \"token\" under \"gitea\" in the configuration) holds "
      "a control character";
  struct Case {
    std::string url;
    std::string token;
    std::string error;
  };
  // In "localhost:" plus a port, the host could pass for a scheme, so a check for just any scheme
  // would not do. The length 3 keeps the NUL byte in the token, which a plain C string would cut
  // to "a". 0x1f is the last control character below the space, and 0x7f is DEL.
  const Case cases[] = {
      {host, kToken, scheme},
      {"localhost:" + std::to_string(tracker.port()), kToken, scheme},
      {"ftp://" + host, kToken, scheme},
      {"//" + host, kToken, scheme},
      {"hb:hunter2@" + host, kToken, scheme},
      {tracker.url(), std::string(kToken) + "\r\nX-Injected: 1", control},
      {tracker.url(), std::string(kToken) + "\n", control},
      {tracker.url(), std::string("a\0b", 3), control},
      {tracker.url(), "a\x1f", control},
      {tracker.url(), "a\x7f", control},
  };
  for (const auto& c : cases) {
    const auto client = Client::New(c.url, c.token);
    ASSERT_FALSE(client) << c.url;
    EXPECT_EQ(client.error().message, c.error);
  }
  EXPECT_THAT(tracker.seen(), ::testing::IsEmpty());

  // A tab is no line break; HTTP and HTTPS in capitals are the same schemes.
  EXPECT_EQ(Client::New(tracker.url(), "a\tb").error().message,
            "invalid username, password or token (401)");
  EXPECT_TRUE(Client::New("HTTP://" + host, kToken));
}

// The parameters go out in alphabetical order, whatever the order of the option fields, and the
// test compares whole request lines, so a change of order or escaping shows up here.
TEST(ClientTest, ListSendsPathHeadersAndQueryInOrder) {
  StandIn tracker;
  tracker.repos["acme"] = {};
  tracker.repos["acme/website"] = {};
  const auto client = Client::New(tracker.url(), kToken).value();
  const ListIssueOptions options{
      .Page = 1,
      .PageSize = 99999,
      .State = "closed",
      .Since = platform::Time{At("2025-02-05T10:00:00.75+01:00")},
      .Before = At("2025-03-05T10:00:00Z"),
  };
  ASSERT_TRUE(client.ListRepoIssues("acme", "website", options));
  EXPECT_EQ(client.ListRepoIssues("ac me", "web+site,1", options).error().message,
            "The target couldn't be found. (404)");

  const auto seen = tracker.seen();
  // The version request and one request for each listing. An empty repository is done after its
  // first page.
  ASSERT_EQ(seen.size(), 3u);
  // The .75 seconds of Since are dropped, and its offset is kept with the plus sign written as
  // %2B, since a bare plus in a query is commonly read as a space. The empty type is sent as well.
  const std::string query =
      "?before=2025-03-05T10%3A00%3A00Z&limit=99999&page=1"
      "&since=2025-02-05T10%3A00%3A00%2B01%3A00&state=closed&type= HTTP/1.1";
  EXPECT_EQ(seen[1].line, "GET /api/v1/repos/acme/website/issues" + query);
  EXPECT_EQ(seen[1].authorization, std::string("token ") + kToken);
  EXPECT_EQ(seen[1].content_type, "application/json");
  EXPECT_EQ(seen[2].line, "GET /api/v1/repos/ac%20me/web+site%2C1/issues" + query);

  // With default options the unset times and the empty state are left out, but limit, page and
  // type are still sent.
  EXPECT_TRUE(client.ListRepoIssues("acme", "website", {}));
  EXPECT_EQ(tracker.seen().back().line,
            "GET /api/v1/repos/acme/website/issues?limit=0&page=1&type= HTTP/1.1");
}

// Dot segments must not be resolved on the way out: "/api/v1/repos/../website/issues" would turn
// into "/api/v1/website/issues", a different endpoint. The listings fail, and only the recorded
// request line matters.
TEST(ClientTest, ListSendsDotSegmentsAsWritten) {
  StandIn tracker;
  const auto client = Client::New(tracker.url(), kToken).value();
  struct Case {
    const char* owner;
    const char* repo;
    const char* path;
  };
  for (const Case& c : {Case{"..", "website", "/api/v1/repos/../website/issues"},
                        Case{"acme", "..", "/api/v1/repos/acme/../issues"},
                        Case{".", ".", "/api/v1/repos/././issues"}}) {
    EXPECT_FALSE(client.ListRepoIssues(c.owner, c.repo, {}));
    EXPECT_EQ(tracker.seen().back().line,
              std::string("GET ") + c.path + "?limit=0&page=1&type= HTTP/1.1");
  }
}

// The index in the message is 0 for the owner and 1 for the repository. With both empty, the owner
// is reported, as the first one found.
TEST(ClientTest, ListRejectsEmptyPathSegmentsBeforeAnyRequest) {
  StandIn tracker;
  const auto client = Client::New(tracker.url(), kToken).value();
  struct Case {
    const char* owner;
    const char* repo;
    const char* error;
  };
  for (const Case& c :
       {Case{"", "website", "path segment [0] is empty"},
        Case{"acme", "", "path segment [1] is empty"}, Case{"", "", "path segment [0] is empty"}}) {
    EXPECT_EQ(client.ListRepoIssues(c.owner, c.repo, {}).error().message, c.error);
  }
  EXPECT_EQ(tracker.seen().size(), 1u);  // the version probe only
}

TEST(ClientTest, ListReadsEveryCappedPage) {
  // Runs once with the total count in the answers and once without it, because the listing finds
  // its end differently in each case. The results and the requested pages must be the same.
  for (const bool send_total : {true, false}) {
    StandIn tracker;
    tracker.send_total = send_total;
    tracker.repos["acme/website"] = Backlog();
    const auto client = Client::New(tracker.url(), kToken).value();

    ListIssueOptions options = InState("closed");
    std::vector<size_t> progress;
    options.Progress = [&progress](size_t listed) { progress.push_back(listed); };
    const auto issues = client.ListRepoIssues("acme", "website", options);
    ASSERT_TRUE(issues) << issues.error().message;
    EXPECT_THAT(progress, ElementsAre(50u, 100u, 120u));  // after each page
    EXPECT_THAT(Numbers(*issues), ElementsAreArray(ClosedInBacklog()));

    // With the count the listing stops at the last page, without it at the first short one;
    // pages 2 and 3, counted, are on the way at once.
    std::vector<std::string> pages;
    for (const Seen& s : tracker.seen()) {
      // Cuts "page=2" out of the request line, up to the next ampersand. The version request has
      // no such parameter and is skipped.
      if (const size_t at = s.line.find("page="); at != s.line.npos) {
        pages.push_back(s.line.substr(at, s.line.find('&', at) - at));
      }
    }
    EXPECT_THAT(pages, ::testing::UnorderedElementsAre("page=1", "page=2", "page=3"));
    // The first page has to be asked for alone, since only its answer tells whether there is a
    // count.
    EXPECT_EQ(pages.front(), "page=1");
  }
}

// Each answer is the same full page of 50 and there is no count, so no short page would ever end
// the listing. It has to notice the repeat and fail.
TEST(ClientTest, ListFailsOnATrackerThatIgnoresThePage) {
  StandIn tracker;
  tracker.send_total = false;
  tracker.ignore_page = true;
  tracker.repos["acme/website"] = Backlog();
  const auto client = Client::New(tracker.url(), kToken).value();
  const auto issues = client.ListRepoIssues("acme", "website", InState("closed"));
  ASSERT_FALSE(issues);
  EXPECT_EQ(issues.error().message,
            "the tracker answered page 2 of acme/website with page 1 again");
}

// The comparison is exact, so an issue listed twice, one left out or one out of order would each
// fail the test.
TEST(ClientTest, ListKeepsAnIssueThatTwoPagesShowOnce) {
  StandIn tracker;
  tracker.overlap_pages = true;
  tracker.repos["acme/website"] = Backlog();
  const auto client = Client::New(tracker.url(), kToken).value();
  const auto issues = client.ListRepoIssues("acme", "website", InState("closed"));
  ASSERT_TRUE(issues) << issues.error().message;
  EXPECT_THAT(Numbers(*issues), ElementsAreArray(ClosedInBacklog()));
}

// The other server holds the same repository, so a redirect that was followed would have something
// to list. Its empty request log shows that neither the request nor the token reached it.
TEST(ClientTest, ListRefusesARedirectToAnotherServer) {
  StandIn other;
  other.repos["acme/website"] = Backlog();
  StandIn tracker;
  tracker.redirect_listing = other.url();
  const auto client = Client::New(tracker.url(), kToken).value();
  const auto issues = client.ListRepoIssues("acme", "website", InState("closed"));
  ASSERT_FALSE(issues);
  EXPECT_THAT(issues.error().message,
              ::testing::MatchesRegex("GET " + tracker.url() +
                                      "/api/v1/repos/acme/website/issues\\?.*: redirected to " +
                                      other.url() +
                                      "/api/v1/repos/acme/website/issues\\?.*, not followed: it "
                                      "is not on " +
                                      tracker.url() + "/api/v1/repos/acme/website/issues\\?.*"));
  EXPECT_TRUE(other.seen().empty());
}

// The two bounds use different offsets, so they have to be compared as instants: 23:00 UTC on
// February 1 is 00:00 on February 2 at +01:00, the time of issue 25.
TEST(ClientTest, ListFiltersByStateAndTimeWindow) {
  StandIn tracker;
  tracker.repos["acme/website"] = Backlog();
  const auto client = Client::New(tracker.url(), kToken).value();

  // Hours 24 to 83 after the first issue: numbers 25 to 84, of which 25, 50 and 75 are open.
  const auto issues = client.ListRepoIssues("acme", "website",
                                            {.PageSize = 99999,
                                             .State = "closed",
                                             .Since = At("2025-02-01T23:00:00Z"),
                                             .Before = At("2025-02-04T11:00:00+01:00")});
  ASSERT_TRUE(issues) << issues.error().message;
  std::vector<int64_t> expected;
  // Both ends of the window count: issue 84, exactly at Before, is included. Number 25 lies
  // exactly at Since but is open, so the list begins at 26. The 57 matches take two pages.
  for (int64_t n = 26; n <= 84; ++n) {
    if (n % 25 != 0) expected.push_back(n);
  }
  EXPECT_THAT(Numbers(*issues), ElementsAreArray(expected));

  // Neither the list nor its first entry can be empty here if the comparison above held, as an
  // absent issue would have shown up as -1.
  const Issue& first = *issues->front();
  EXPECT_EQ(first.Title, "Issue 26");
  EXPECT_EQ(first.Body, "```info\nduration: 1h\n```\n");
  ASSERT_TRUE(first.Closed);
  EXPECT_EQ(platform::FormatRFC3339(*first.Closed), "2025-02-02T01:00:00+01:00");
  EXPECT_EQ(first.Repository, Repository{"website"});

  const auto open = client.ListRepoIssues("acme", "website", InState("open"));
  ASSERT_TRUE(open);
  EXPECT_THAT(Numbers(*open), ElementsAre(25, 50, 75, 100, 125));
  EXPECT_EQ(open->front()->Closed, std::nullopt);
}

// Closed issues numbered from 1, pages of 50 of them.
std::vector<standins::TrackerIssue> PagesOfIssues(int pages) {
  std::vector<standins::TrackerIssue> issues;
  for (int64_t n = 1; n <= 50 * pages; ++n) {
    standins::TrackerIssue issue;
    issue.number = n;
    issue.updated = "2025-02-01T00:00:00+01:00";
    issues.push_back(issue);
  }
  return issues;
}

std::vector<int64_t> OneTo(int64_t last) {
  std::vector<int64_t> numbers;
  for (int64_t n = 1; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// The page numbers of the listings the stand-in received, in order.
std::vector<int> PagesSeen(const standins::Gitea& tracker) {
  std::vector<int> pages;
  for (const Seen& s : tracker.seen()) {
    if (const size_t at = s.line.find("&page="); at != s.line.npos) {
      // Skips the six characters of "&page=", and stoi stops at the ampersand after the number.
      pages.push_back(std::stoi(s.line.substr(at + 6)));
    }
  }
  return pages;
}

// The issues that the page callback received, and its calls' sizes.
struct Pages {
  std::vector<std::optional<Issue>> issues;
  std::vector<size_t> sizes;
  // The callback keeps a pointer to this object, which must stay in place and outlive the listing.
  // It moves the issues out of each page and appends them in the order of the calls.
  std::function<platform::Result<void>(std::vector<std::optional<Issue>>&&)> take() {
    return [this](std::vector<std::optional<Issue>>&& page) -> platform::Result<void> {
      sizes.push_back(page.size());
      std::ranges::move(page, std::back_inserter(issues));
      return {};
    };
  }
};

// Page 2 takes 400 ms and the others 100 ms, so with a count later pages are answered before it.
// The callback must still receive issues 1 to 400 in order, which means that early pages are held
// back until their turn.
TEST(ClientTest, ListFetchesTheCountedPagesSideBySideInPageOrder) {
  for (const bool send_total : {true, false}) {
    StandIn tracker;
    tracker.send_total = send_total;
    tracker.repos["acme/website"] = PagesOfIssues(8);
    // Goes to 9 because the listing without a count also asks for the empty page after the eighth.
    for (int page = 1; page <= 9; ++page)
      tracker.page_delays[page] = std::chrono::milliseconds(100);
    tracker.page_delays[2] = std::chrono::milliseconds(400);  // answered after those behind it
    const auto client = Client::New(tracker.url(), kToken).value();

    ListIssueOptions options = InState("closed");
    std::vector<size_t> progress;
    options.Progress = [&progress](size_t listed) { progress.push_back(listed); };
    Pages pages;
    const auto listed = client.ListRepoIssues("acme", "website", options, pages.take());
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_THAT(Numbers(pages.issues), ElementsAreArray(OneTo(400)));
    // The empty ninth page must not reach the callback, as its size of 0 would fail here. It must
    // not lead to a Progress call either.
    EXPECT_THAT(pages.sizes, ::testing::Each(50u));
    EXPECT_THAT(progress, ElementsAre(50u, 100u, 150u, 200u, 250u, 300u, 350u, 400u));
    // Without a count the listing goes one page after another, and past the last.
    EXPECT_THAT(PagesSeen(tracker), ::testing::UnorderedElementsAreArray(
                                        send_total ? std::vector{1, 2, 3, 4, 5, 6, 7, 8}
                                                   : std::vector{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    if (send_total) {
      // The delays keep requests open long enough to overlap, so the highest number open at once
      // equals the client's limit.
      EXPECT_EQ(tracker.most_listings_at_once(), static_cast<int>(Client::kPagesInFlight));
    } else {
      EXPECT_EQ(tracker.most_listings_at_once(), 1);
    }
    // A later page needs the same headers as the first, so the last request is checked too.
    EXPECT_THAT(tracker.seen().back().authorization, std::string("token ") + kToken);
    EXPECT_THAT(tracker.seen().back().content_type, "application/json");
  }
}

// Page 3 fails once with 503 and then succeeds. Its retry must neither lose or reorder issues nor
// hold up the requests for the pages behind it.
TEST(ClientTest, ListRetriesAPageWhileTheOthersArrive) {
  StandIn tracker;
  tracker.repos["acme/website"] = PagesOfIssues(8);
  tracker.listing_fault = standins::Fault::Status503;
  tracker.fault_page = 3;
  tracker.fault_page_only = true;
  tracker.faulty_answers = 1;
  std::vector<std::string> lines;
  Requests requests;
  // One wait allows two tries, hence "try 2 of 2". At 300 ms it leaves time for pages 4 and 5 to
  // be asked for before page 3 is asked for again.
  requests.Retry.Waits = {std::chrono::milliseconds(300)};
  requests.Retry.OnRetry = [&lines](std::string_view line) { lines.emplace_back(line); };
  const auto client = Client::New(tracker.url(), kToken, requests).value();

  const auto issues = client.ListRepoIssues("acme", "website", InState("closed"));
  ASSERT_TRUE(issues) << issues.error().message;
  EXPECT_THAT(Numbers(*issues), ElementsAreArray(OneTo(400)));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::MatchesRegex("GET " + tracker.url() +
                                                "/api/v1/repos/acme/website/issues\\?limit=99999&"
                                                "page=3&state=closed&type=: 503 Service "
                                                "Unavailable; try 2 of 2 in 0\\.[0-9] s"));
  // The pages behind it came while it waited.
  const std::vector<int> seen = PagesSeen(tracker);
  // Starts just after the first request for page 3 and finds the second one, the retry.
  const auto again = std::find(std::find(seen.begin(), seen.end(), 3) + 1, seen.end(), 3);
  ASSERT_NE(again, seen.end());
  EXPECT_LT(std::find(seen.begin(), seen.end(), 4), again);
  EXPECT_LT(std::find(seen.begin(), seen.end(), 5), again);
}

// Whatever goes wrong, the caller gets pages 1 and 2, then one error and no further pages. A 503
// and a broken transfer are tried again. A 500 and a page that runs into a time limit are not, so
// those cases give up after one try or at once.
TEST(ClientTest, AFailedPageEndsTheListingNamingItAndCancelsTheRest) {
  const std::string page3 =
      "GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/"
      "issues\\?limit=99999&page=3&state=closed&type=: ";
  struct Case {
    const char* name;
    standins::Fault fault;
    std::function<void(platform::HttpLimits&)> limit;
    std::string error;         // a regular expression
    bool stopInPage2 = false;  // the page callback fails
  };
  const auto none = [](platform::HttpLimits&) {};
  const Case cases[] = {
      {"a page that stays at 503", standins::Fault::Status503, none,
       page3 + "gave up after 2 tries and [0-9.]+ s: 503 Service Unavailable"},
      {"a page answered with 500", standins::Fault::Status500, none,
       page3 + "500 Internal Server Error"},
      {"a page that breaks off for good", standins::Fault::BreakMidPage, none,
       page3 + "gave up after 2 tries and [0-9.]+ s: transfer closed with [0-9]+ bytes remaining "
               "to read"},
      {"a page that stalls mid-way", standins::Fault::BodyStall,
       [](platform::HttpLimits& l) {
         // The text beside the duration is the name of the setting, which the error message
         // repeats in parentheses.
         l.Idle = {std::chrono::milliseconds(400), "limits.idle"};
       },
       page3 + "gave up after 1 try and [0-9.]+ s: fewer than 1024 bytes came in 400ms "
               "\\(limits\\.idle\\)"},
      {"a page never answered", standins::Fault::Silent,
       [](platform::HttpLimits& l) {
         l.Total = {std::chrono::seconds(1), "limits.request"};
       },
       page3 + "gave up after 1 try and [0-9.]+ s: no complete answer within 1s "
               "\\(limits\\.request\\)"},
      {"the page callback fails", standins::Fault::None, none, "enough", true},
  };
  for (const Case& c : cases) {
    StandIn tracker;
    tracker.repos["acme/website"] = PagesOfIssues(20);
    tracker.listing_fault = c.fault;
    tracker.fault_page = 3;
    tracker.fault_page_only = true;
    Requests requests;
    // A single short wait gives two tries at most and keeps the cases with a retry quick.
    requests.Retry.Waits = {std::chrono::milliseconds(20)};
    c.limit(requests.Limits);
    const auto client = Client::New(tracker.url(), kToken, requests).value();

    std::vector<size_t> sizes;
    const auto onPage = [&](std::vector<std::optional<Issue>>&& page) -> platform::Result<void> {
      sizes.push_back(page.size());
      // The size is stored before this check, so the failing call is counted as well. The error
      // has to reach the caller unchanged, with no request named in it.
      if (c.stopInPage2 && sizes.size() == 2) return platform::fail("enough");
      return {};
    };
    const auto start = std::chrono::steady_clock::now();
    const auto listed = client.ListRepoIssues("acme", "website", InState("closed"), onPage);
    // The longest limit set above is one second, so a listing that waited much beyond the failure
    // would show up here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    ASSERT_FALSE(listed) << c.name;
    EXPECT_THAT(listed.error().message, ::testing::MatchesRegex(c.error)) << c.name;
    // With page 3 next in turn, the requests may reach as far as page 10, eight pages counted from
    // 3, although the repository has 20.
    EXPECT_THAT(sizes, ElementsAre(50u, 50u)) << c.name;
    // Only the pages on the way were asked for: those within eight of the next one taken.
    for (const int page : PagesSeen(tracker)) EXPECT_LE(page, 10) << c.name;
  }
}

// The four entries are a full record, a null, a record with null fields and an empty object. The
// null must keep its place in the list, so the entries after it do not shift.
TEST(DecodeIssuesTest, ReadsTheFieldsThatMatter) {
  const auto issues = DecodeIssues(R"([
    {"id": 9, "number": 12, "title": "Login", "body": "text", "state": "closed",
     "closed_at": "2025-03-05T14:07:00+01:00", "repository": {"id": 1, "name": "website"}},
    null,
    {"number": 3, "title": null, "body": null, "closed_at": null, "repository": null},
    {}
  ])");
  ASSERT_TRUE(issues) << issues.error().message;
  ASSERT_EQ(issues->size(), 4u);
  EXPECT_EQ((*issues)[0], (Issue{.Index = 12,
                                 .Title = "Login",
                                 .Body = "text",
                                 .Closed = At("2025-03-05T14:07:00+01:00"),
                                 .Repository = Repository{"website"},
                                 .ID = 9}));
  // The offset must stay as written, not be turned into UTC.
  EXPECT_EQ((*issues)[0]->Closed->offset, std::chrono::hours{1});
  EXPECT_EQ((*issues)[1], std::nullopt);
  Issue third;
  third.Index = 3;
  EXPECT_EQ((*issues)[2], third);
  EXPECT_EQ((*issues)[3], Issue{});
  EXPECT_THAT(DecodeIssues("null").value(), ::testing::IsEmpty());

  // Members in the order written, repeats included, keys in any letter case.
  const auto repeated = DecodeIssues(
      R"([{"Number":3,"number":4,"TITLE":"t","repository":{"name":"a"},"Repository":{"id":2}}])");
  ASSERT_TRUE(repeated) << repeated.error().message;
  // The later "number" wins, so Index is 4. The second repository object is read into the one
  // already there: it has no name, so "a" remains.
  EXPECT_EQ(repeated->at(0),
            (Issue{.Index = 4, .Title = "t", .Body = "", .Closed = {}, .Repository = {{"a"}}}));
}

// Covers text that is not JSON, values of the wrong type, a list cut short and a second value
// after the list. 9223372036854775808 is one more than an int64_t can hold and must fail rather
// than wrap around.
TEST(DecodeIssuesTest, RejectsWrongShapes) {
  for (const char* text :
       {"", "<html>", R"({"number": 1})", "[1]", R"([{"number": "1"}])", R"([{"number": 1.5}])",
        R"([{"number": 9223372036854775808}])", R"([{"title": 7}])",
        R"([{"closed_at": "yesterday"}])", R"([{"repository": "website"}])",
        R"([{"repository": {"name": 1}}])", "[{\"number\": 1}", "[{\"number\": 1}] []"}) {
    EXPECT_FALSE(DecodeIssues(text)) << text;
  }
  // Nesting this deep must come back as an error and not exhaust the stack, both as a list entry
  // and in place of a number.
  const std::string deep(100000, '[');
  EXPECT_FALSE(DecodeIssues(deep + std::string(100000, ']')));
  EXPECT_FALSE(DecodeIssues("[{\"number\":" + deep + "}]"));
}

}  // namespace
}  // namespace tracker
