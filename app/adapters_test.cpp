/*
 * Checks the adapters from end to end and FromTracker by itself. The first test starts two HTTP
 * servers on the loopback interface, points the real tracker and conversion clients at them, and
 * lets the invoice service generate one invoice through the adapters. The servers share a fixed
 * time with the service, so the closing times they report fit the period being billed.
 */
#include "app/adapters.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/timepoint.hpp"
#include "tests/support/loopback.hpp"

namespace app {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int kPageCap = 50;  // Gitea's default MAX_RESPONSE_ITEMS
// Two full pages and a part of a third: at 50 a page the issues arrive as 50, 50 and 20, so a
// listing that stopped early would fail the count below.
constexpr int kIssues = 120;

// A tracker with one repository of closed issues, listed at most kPageCap per
// page with X-Total-Count, and a conversion server that answers every form
// with the same PDF.
class StandIns {
 public:
  explicit StandIns(const platform::Time& now) {
    tracker_.Get("/api/v1/version", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"version":"1.21.4"})", "application/json");
    });
    tracker_.Get("/api/v1/repos/acme/api/issues", [now](const httplib::Request& req,
                                                        httplib::Response& res) {
      // A larger limit is cut to the cap instead of being refused, so the client has to cope with
      // pages smaller than it asked for. std::stoi throws on an empty text, so a request needs
      // both parameters.
      const int limit = std::clamp(std::stoi(req.get_param_value("limit")), 1, kPageCap);
      const int page = std::max(std::stoi(req.get_param_value("page")), 1);
      json answer = json::array();
      // Page 3 at 50 a page runs from 101 to min(150, 120) = 120; page 4 would start at 151 and
      // give an empty array.
      for (int n = (page - 1) * limit + 1; n <= std::min(page * limit, kIssues); ++n) {
        // Issue n closed n minutes before now, which gives each issue its own time, newest first,
        // the last one two hours back.
        const platform::Time closed{now.instant - std::chrono::minutes(n), now.offset};
        answer.push_back({{"number", n},
                          {"title", "Issue " + std::to_string(n)},
                          {"body", "```info\nduration: 15min\n```\n"},
                          {"state", "closed"},
                          {"closed_at", platform::FormatRFC3339(closed)},
                          {"repository", {{"name", "api"}}}});
      }
      // The total over all pages, not the length of this one.
      res.set_header("X-Total-Count", std::to_string(kIssues));
      res.set_content(answer.dump(), "application/json");
    });
    converter_.Post("/forms/chromium/convert/html",
                    [this](const httplib::Request&, httplib::Response& res) {
                      // Counted in the server's handler and read by the test, hence the atomic.
                      ++conversions;
                      res.set_content("%PDF-1.7 invoice\n%%EOF\n", "application/pdf");
                    });
    // The servers are wrapped after their routes are registered, so no request can arrive before
    // its handler exists.
    runningTracker_.emplace(tracker_);
    runningConverter_.emplace(converter_);
  }

  std::string tracker_url() const { return runningTracker_->url(); }
  std::string converter_url() const { return runningConverter_->url(); }
  std::atomic<int> conversions = 0;

 private:
  httplib::Server tracker_;
  httplib::Server converter_;
  // Declared after the servers they are built from, so they are destroyed before them.
  std::optional<testing_support::LoopbackServer> runningTracker_;
  std::optional<testing_support::LoopbackServer> runningConverter_;
};

TEST(AdaptersTest, TheServiceBillsEveryPageThroughTheRealClients) {
  const platform::Time now = platform::InUTC(platform::Now());
  StandIns servers(now);
  const auto client = tracker::Client::New(servers.tracker_url(), "token");
  ASSERT_TRUE(client) << client.error().message;
  const auto converter = convert::New(servers.converter_url());
  ASSERT_TRUE(converter) << converter.error().message;
  // The adapters hold a reference and a pointer to these clients, which therefore stay in scope
  // for the whole test.
  TrackerAdapter tracker(*client);
  ConverterAdapter pdf(*converter);
  const invoice::Service service = invoice::New(tracker, pdf, [now] { return now; });

  const invoice::Repo repos[] = {{"acme", "api"}};
  auto generated = service.Generate({.Name = "Muster GmbH",
                                     .Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"},
                                     .Contact = "",
                                     .IBAN = "CH93 0076 2011 6238 5295 7"},
                                    nullptr, 15min, 120, repos);
  ASSERT_TRUE(generated) << generated.error().message;
  const auto& issues = generated->Report.Issues;
  ASSERT_EQ(issues.size(), static_cast<size_t>(kIssues));
  for (int n = 1; n <= kIssues; ++n) EXPECT_EQ(issues[n - 1].Index, n);
  // Each body states 15min, so 120 issues add up to 30 hours.
  EXPECT_EQ(generated->Report.TotalDuration(), kIssues * 15min);
  // One invoice takes one conversion, however many pages were listed.
  EXPECT_EQ(servers.conversions, 1);
  EXPECT_EQ(platform::ReadAll(*generated->Document).value(), "%PDF-1.7 invoice\n%%EOF\n");
}

TEST(AdaptersTest, FromTrackerCopiesTheFieldsAnInvoiceBills) {
  tracker::Issue tracked{.Index = 4,
                         .Title = "Issue 4",
                         .Body = "```info\nduration: 45min\n```\n",
                         .Closed = platform::ParseRFC3339("2025-03-05T14:07:00+01:00").value(),
                         .Repository = tracker::Repository{"website"}};
  // Passed as a copy, so tracked keeps its strings for the comparisons below.
  const invoice::Issue issue = FromTracker(tracked);
  EXPECT_EQ(issue.Index, tracked.Index);
  EXPECT_EQ(issue.Title, tracked.Title);
  EXPECT_EQ(issue.Body, tracked.Body);
  EXPECT_EQ(issue.Closed, tracked.Closed);
  EXPECT_EQ(issue.Repository, "website");
  EXPECT_EQ(issue.Duration, 0min) << "read when the invoice bills it";
  tracked.Repository.reset();
  EXPECT_EQ(FromTracker(tracked).Repository, "");
}

}  // namespace
}  // namespace app
