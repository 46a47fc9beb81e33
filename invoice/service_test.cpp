/*
 * Runs the Service against a fake tracker and a fake converter, with a fixed clock and Zurich's
 * time zone set through the environment. The Invoice fixture wires these together; a test fills
 * the tracker's answers, calls MakeReport, Render or Generate, and then looks at the report, the
 * recorded calls and the documents handed over for conversion. The tests on LocalZone alone check
 * the windows that decide what is billed: monthBefore, EndedMonth and LastMonth. The zone is state
 * of the whole process, so the fixture puts it back after each test.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "invoice/window.hpp"

namespace invoice {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Zurich's rules, written out so that no zone database is needed.
class LocalZone : public ::testing::Test {
 protected:
  // The old value is copied before setenv, since the pointer that getenv returns may not survive
  // the change.
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
    // the last Sunday of March to the last Sunday of October, ending at 3:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the changed variable; the conversions in Local depend on it.
    tzset();
  }
  void TearDown() override {
    // A variable that was not set before is removed again, as an empty one would not be the same
    // state.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_;
};

// A local date and time.
platform::Time Local(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime find out whether summer time holds on that date. With 0, a time on 31 March 2025
  // would be taken as winter time and come out an hour off.
  tm.tm_isdst = -1;
  return platform::InLocal(
      {.instant = std::chrono::sys_seconds(std::chrono::seconds(std::mktime(&tm)))});
}

using Listing = platform::Result<std::vector<Issue>>;

// One request to the tracker, kept so that a test can check the window and the order of the
// repositories.
struct Call {
  Repo repo;
  platform::Time since;
  platform::Time before;
};

// Answers from a table without looking at since and before, so it also hands over issues from
// outside the window. What is missing from a report was therefore filtered by the service.
class FakeTracker final : public Tracker {
 public:
  // The listing in pages of two issues.
  platform::Result<void> ClosedIssues(const Repo& repo, const platform::Time& since,
                                      const platform::Time& before, const Page& onPage) override {
    // Recorded before any answer or failure, so that refused repositories count as asked.
    calls.push_back({repo, since, before});
    const auto it = answers.find(repo.Owner + "/" + repo.Name);
    if (it == answers.end()) return platform::fail("The target couldn't be found.");
    if (!it->second) return std::unexpected(it->second.error());
    const std::vector<Issue>& listed = *it->second;
    for (size_t first = 0; first < listed.size(); first += 2) {
      // The last page may be short: nine issues give four pages of two and one of a single issue.
      const auto end = listed.begin() + static_cast<ptrdiff_t>(std::min(first + 2, listed.size()));
      // A failure of the callback ends the listing, as the Tracker interface demands.
      HB_TRY(onPage(std::vector<Issue>(listed.begin() + static_cast<ptrdiff_t>(first), end)));
      // Checked after a page has been delivered, so the service already holds issues when the
      // error reaches it.
      if (const auto fails = failsAfterAPage.find(repo.Owner + "/" + repo.Name);
          fails != failsAfterAPage.end()) {
        return platform::fail(fails->second);
      }
    }
    return {};
  }

  std::map<std::string, Listing> answers;              // "owner/repo"
  std::map<std::string, std::string> failsAfterAPage;  // "owner/repo": the error
  std::vector<Call> calls;
};

// Keeps each document as one string and answers with a fixed text in place of a PDF.
class FakeConverter final : public Converter {
 public:
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(Document document) override {
    std::string html;
    for (const std::string& piece : std::move(document).Pieces()) html += piece;
    // Stored before the failure is looked at, so a document whose conversion fails is recorded
    // too.
    documents.push_back(std::move(html));
    if (failure) return platform::fail(*failure);
    return std::make_unique<platform::StringReader>("%PDF-1.7 converted");
  }

  std::optional<std::string> failure;
  std::vector<std::string> documents;
};

// The duration goes into the info block of the body, where the service has to read it; an empty
// one gives a body without a block. Owner and Duration stay empty, because the service fills them
// in.
Issue Closed(int64_t index, std::string repo, std::optional<platform::Time> closed,
             const std::string& duration = "1h") {
  return {.Index = index,
          .Title = "Issue " + std::to_string(index),
          .Body = duration.empty() ? "No block" : "```info\nduration: " + duration + "\n```\n",
          .Closed = closed,
          .Repository = std::move(repo),
          .Owner = {},
          .Duration = {}};
}

// Complete enough for the QR-bill rules, so that a test which expects a failure gets it from what
// it changes.
qrbill::Party Creditor() {
  qrbill::Party creditor;
  creditor.Name = "Muster GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  return creditor;
}

// Reduces a report to labels such as "API-1", in the report's order, so that one comparison covers
// both selection and order.
std::vector<std::string> Shorthands(const invoice::Report& r) {
  std::vector<std::string> out;
  for (const auto& issue : r.Issues) out.push_back(issue.Shorthand());
  return out;
}

class Invoice : public LocalZone {
 protected:
  // The zone has to be set first, since Local converts by it.
  void SetUp() override {
    LocalZone::SetUp();
    // Monday 31 March 2025, 10:00 summer time; the window opens on 3 March, 10:00 winter time.
    now = Local(2025, 3, 31, 10, 0);
    since = Local(2025, 3, 3, 10, 0);
  }

  platform::Time now;
  platform::Time since;
  FakeTracker tracker;
  FakeConverter converter;
  // The clock reads now at each call, which is why SetUp can set it after the service exists.
  // tracker and converter are declared above, so they are there when the service is built and
  // outlive it.
  Service service = New(tracker, converter, [this] { return now; });
};

// Both ways of calling filter give the same result. A list passed as it is must be left unchanged;
// one that is moved in may be used up, so a copy is given away here. The empty string counts as
// even and is kept.
TEST(Filter, KeepsWhatHoldsInOrderAndLeavesAGivenListAlone) {
  const auto even = [](const std::string& s) { return s.size() % 2 == 0; };
  const std::vector<std::string> words = {"ab", "abc", "abcd", "", "x"};
  EXPECT_THAT(filter(words, even), ElementsAre("ab", "abcd", ""));
  EXPECT_THAT(words, ElementsAre("ab", "abc", "abcd", "", "x"));
  auto handedOver = words;
  EXPECT_THAT(filter(std::move(handedOver), even), ElementsAre("ab", "abcd", ""));
}

TEST_F(LocalZone, MonthBeforeOnTheLocalCalendar) {
  struct Case {
    const char* name;
    platform::Time now;
    platform::Time since;
  };
  // A day that the earlier month lacks runs over into the next one: 31 February is 3 March in
  // 2025, with 28 days, and 2 March in 2024, with 29. In the same way 31 May goes back to 31
  // April, which is 1 May.
  const Case cases[] = {
      {"31 March, common year", Local(2025, 3, 31, 10, 0), Local(2025, 3, 3, 10, 0)},
      {"31 March, leap year", Local(2024, 3, 31, 10, 0), Local(2024, 3, 2, 10, 0)},
      {"31 May", Local(2025, 5, 31, 23, 59, 59), Local(2025, 5, 1, 23, 59, 59)},
      {"15 January", Local(2025, 1, 15, 8, 30), Local(2024, 12, 15, 8, 30)},
      {"across the change to summer time", Local(2025, 4, 15, 12, 0), Local(2025, 3, 15, 12, 0)},
      {"across the change to winter time", Local(2025, 11, 2, 1, 0), Local(2025, 10, 2, 1, 0)},
  };
  for (const Case& c : cases) {
    const platform::Time got = monthBefore(c.now);
    EXPECT_EQ(got.instant, c.since.instant) << c.name << ": " << platform::FormatRFC3339(got);
    // Across a change of the clocks the time of day stays and the offset changes: 15 April 12:00
    // at +02:00 goes back to 15 March 12:00 at +01:00.
    EXPECT_EQ(got.offset, c.since.offset) << c.name;
  }
  // The fraction of a second has to survive the way through the calendar.
  platform::Time fraction = Local(2025, 3, 31, 10, 0);
  fraction.instant += 123456789ns;
  EXPECT_EQ(monthBefore(fraction).instant, Local(2025, 3, 3, 10, 0).instant + 123456789ns);
}

// A calendar month runs from its first day 00:00 to the next month's, on the
// local clock; it can be billed once it has ended.
TEST_F(LocalZone, CalendarMonthsOnTheLocalCalendar) {
  struct Case {
    const char* name;
    std::string month;
    platform::Time now;
    platform::Time first;      // billed
    platform::Time last;       // billed
    platform::Time afterward;  // not billed
  };
  // Two of the runs take place at the very first moment after the month, when it can already be
  // billed. The February case has 29 days, and October is an hour longer than its 31 days because
  // of the clocks.
  const Case cases[] = {
      {"March, run on its 31st day a year later", "2025-03", Local(2026, 3, 31, 10, 0),
       Local(2025, 3, 1, 0, 0), Local(2025, 3, 31, 23, 59, 59), Local(2025, 4, 1, 0, 0)},
      {"a leap February", "2028-02", Local(2028, 3, 1, 0, 0), Local(2028, 2, 1, 0, 0),
       Local(2028, 2, 29, 23, 59, 59), Local(2028, 3, 1, 0, 0)},
      {"December, run in January", "2026-12", Local(2027, 1, 15, 8, 30), Local(2026, 12, 1, 0, 0),
       Local(2026, 12, 31, 23, 59, 59), Local(2027, 1, 1, 0, 0)},
      {"October, across the change to winter time", "2025-10", Local(2025, 11, 1, 0, 0),
       Local(2025, 10, 1, 0, 0), Local(2025, 10, 31, 23, 59, 59), Local(2025, 11, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    const auto window = EndedMonth(c.month, c.now);
    ASSERT_TRUE(window) << c.name << ": " << window.error().message;
    EXPECT_EQ(window->Since.instant, c.first.instant) << c.name;
    ASSERT_TRUE(window->Until) << c.name;
    EXPECT_EQ(window->Until->instant, c.afterward.instant) << c.name;
    EXPECT_TRUE(window->Contains(c.first)) << c.name;
    EXPECT_TRUE(window->Contains(c.last)) << c.name;
    // The same moment in UTC has another time of day, 21:59:59 for the end of March, and must
    // still count: instants are compared, not calendar fields.
    EXPECT_TRUE(window->Contains(platform::InUTC(c.last))) << c.name;
    // The end is exclusive: midnight of the next month belongs to the next invoice.
    EXPECT_FALSE(window->Contains(c.afterward)) << c.name;
    // The start is inclusive, as c.first above shows, but the second before it is outside.
    EXPECT_FALSE(window->Contains({c.first.instant - 1s, c.first.offset})) << c.name;
  }
  // 1 April 00:00 in summer time is 22:00 UTC on 31 March.
  EXPECT_EQ(platform::FormatRFC3339(*EndedMonth("2025-03", Local(2025, 4, 1, 0, 0))->Until),
            "2025-04-01T00:00:00+02:00");

  // One minute before November ends, so that the refusal of 2026-11 is tested right at its edge.
  const platform::Time now = Local(2026, 11, 30, 23, 59);
  const std::string notAMonth = "not a month: give it as YYYY-MM, such as 2026-11";
  // A month that has not ended gets a message with the first day on which it can be billed. Any
  // other form gets one common message, also a full date, a one-digit month and a year before
  // 1970.
  const struct {
    std::string month;
    std::string error;
  } refused[] = {
      {"2026-11", "the month has not ended yet: it can be billed from 2026-12-01 on"},
      {"2027-01", "the month has not ended yet: it can be billed from 2027-02-01 on"},
      {"2026-13", notAMonth},
      {"2026-00", notAMonth},
      {"2026-1", notAMonth},
      {"26-11", notAMonth},
      {"2026/11", notAMonth},
      {"2026-11-01", notAMonth},
      {"", notAMonth},
      {"-026-11", notAMonth},
      {"1969-12", notAMonth},
  };
  for (const auto& r : refused) {
    const auto window = EndedMonth(r.month, now);
    ASSERT_FALSE(window) << r.month;
    EXPECT_EQ(window.error().message, r.error) << r.month;
  }
  // The month before is accepted at the same moment, so the refusals above do not come from the
  // clock.
  EXPECT_TRUE(EndedMonth("2026-10", now));
}

// The month before the run opens after monthBefore and has no end.
TEST_F(LocalZone, LastMonthOpensAfterTheSameMomentAMonthEarlier) {
  const platform::Time now = Local(2025, 3, 31, 10, 0);
  const Window window = LastMonth(now);
  EXPECT_EQ(window.Since, monthBefore(now));
  // Here the start is exclusive, unlike that of a calendar month: an issue closed exactly at Since
  // is out, one closed a second later is in.
  EXPECT_FALSE(window.Contains(window.Since));
  EXPECT_TRUE(window.Contains({window.Since.instant + 1s, window.Since.offset}));
  // Without an end, even a moment after the run lies within the window.
  EXPECT_TRUE(window.Contains({now.instant + 24h, now.offset}));
}

// Within a calendar month the tracker is asked from its first day up to the
// run, and what closed after the month is not billed.
TEST_F(Invoice, BillsACalendarMonth) {
  // Issue 1 closed at the first moment of February and issue 2 on its last day. Issue 3 closed as
  // March began and issue 4 an hour before February, so neither is billed.
  tracker.answers["acme/api"] = std::vector<Issue>{
      Closed(1, "api", Local(2025, 2, 1, 0, 0)), Closed(2, "api", Local(2025, 2, 28, 23, 0)),
      Closed(3, "api", Local(2025, 3, 1, 0, 0)), Closed(4, "api", Local(2025, 1, 31, 23, 0))};
  const Repo repos[] = {{"acme", "api"}};
  const Window february = CalendarMonth(2025, 2);
  const auto report = service.MakeReport(Creditor(), nullptr, 0min, 100, repos, february);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_THAT(Shorthands(*report), ElementsAre("API-1", "API-2"));
  // The listing came without an owner; the service takes it from the repository it asked for.
  EXPECT_EQ(report->Issues[0].Owner, "acme");
  ASSERT_EQ(tracker.calls.size(), 1u);
  EXPECT_EQ(tracker.calls[0].since, february.Since);
  // The run's moment, 31 March, and not the end of February: an issue closed in February may have
  // changed in March.
  EXPECT_EQ(tracker.calls[0].before, now);
  EXPECT_TRUE(converter.documents.empty());
}

TEST_F(Invoice, ListsEachRepositoryInOrderAndConvertsTheReport) {
  // Issue 2 comes before issue 1 although it closed later, which shows that the listing's order is
  // kept and not sorted.
  tracker.answers["acme/api"] = std::vector<Issue>{Closed(2, "api", Local(2025, 3, 20, 9, 0)),
                                                   Closed(1, "api", Local(2025, 3, 10, 9, 0))};
  tracker.answers["acme/web"] =
      std::vector<Issue>{Closed(7, "web", Local(2025, 3, 30, 9, 0), "30min")};
  qrbill::Party debtor;
  debtor.Name = "Kunde AG";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
  const Repo repos[] = {{"acme", "api"}, {"acme", "web"}};

  // No window is given, so the month before now applies, the one whose start the fixture holds in
  // since.
  auto generated = service.Generate(Creditor(), &debtor, 15min, 100, repos);
  ASSERT_TRUE(generated) << generated.error().message;

  ASSERT_EQ(tracker.calls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Call& call = tracker.calls[i];
    EXPECT_EQ(call.repo, repos[i]);
    EXPECT_EQ(call.since, since);
    EXPECT_EQ(call.before, now);
  }
  const invoice::Report& r = generated->Report;
  EXPECT_THAT(Shorthands(r), ElementsAre("API-2", "API-1", "WEB-7"));
  // Two issues of one hour and one of 30 minutes, which is above the minimum of 15.
  EXPECT_EQ(r.TotalDuration(), 2h + 30min);
  EXPECT_EQ(r.Date, now);
  // The same object and not an equal copy: the report points at the caller's debtor.
  EXPECT_EQ(r.Debtor, &debtor);
  EXPECT_EQ(r.Creditor.Name, "Muster GmbH");
  // The service period is the window the tracker was asked for.
  EXPECT_EQ(r.Period.First, since);
  EXPECT_EQ(r.Period.Last, now);
  // Both repositories end up in a single document.
  ASSERT_EQ(converter.documents.size(), 1u);
  EXPECT_THAT(converter.documents[0], HasSubstr("Kunde AG"));
  EXPECT_EQ(platform::ReadAll(*generated->Document).value(), "%PDF-1.7 converted");
}

TEST_F(Invoice, BillsWhatClosedInTheWindowAndReachesTheMinimum) {
  struct Case {
    const char* name;
    Issue issue;
    platform::Duration minimum;
    bool billed;
  };
  // The window opens after since, so a closing at that very moment is out and one a second later
  // is in. An issue without an info block lasts no time, which still reaches a minimum of 0. The
  // minimum itself counts as reached: 15 minutes pass at 15, 10 do not.
  const Case cases[] = {
      {"closed exactly a month ago", Closed(1, "api", since), 0min, false},
      {"closed a second later", Closed(1, "api", {{since.instant + 1s, since.offset}}), 0min, true},
      {"closed on 2 March", Closed(1, "api", Local(2025, 3, 2, 10, 0)), 0min, false},
      {"closed in another offset", Closed(1, "api", platform::InUTC(Local(2025, 3, 30, 1, 0))),
       0min, true},
      {"no closing time", Closed(1, "api", std::nullopt, "8h"), 0min, false},
      {"minimum 0 without an info block", Closed(1, "api", now, ""), 0min, true},
      {"below the minimum", Closed(1, "api", now, "10min"), 15min, false},
      {"at the minimum", Closed(1, "api", now, "15min"), 15min, true},
  };
  for (const Case& c : cases) {
    tracker.answers["acme/api"] = std::vector<Issue>{c.issue};
    const Repo repos[] = {{"acme", "api"}};
    const auto generated = service.Generate(Creditor(), nullptr, c.minimum, 100, repos);
    ASSERT_TRUE(generated) << c.name << ": " << generated.error().message;
    // An invoice on which nothing is billed is still made, so the number of issues is what tells
    // the cases apart.
    EXPECT_EQ(generated->Report.Issues.size(), c.billed ? 1u : 0u) << c.name;
  }
}

TEST_F(Invoice, AFailingRepositoryFailsTheWholeInvoice) {
  // This repository delivers an issue that could be billed, and yet nothing of it comes out.
  tracker.answers["acme/api"] = std::vector<Issue>{Closed(1, "api", Local(2025, 3, 20, 9, 0))};
  tracker.answers["acme/web"] = platform::fail("invalid username, password or token");
  tracker.answers["acme/docs"] = std::vector<Issue>{};
  const Repo repos[] = {{"acme", "api"}, {"acme", "web"}, {"acme", "docs"}};

  const auto generated = service.Generate(Creditor(), nullptr, 0min, 100, repos);
  ASSERT_FALSE(generated);
  EXPECT_EQ(generated.error().message, "acme/web: invalid username, password or token");
  // The run stops at acme/web, so acme/docs is not asked.
  EXPECT_EQ(tracker.calls.size(), 2u);
  EXPECT_TRUE(converter.documents.empty());
}

// A listing that breaks off after its first page, while that page's sections
// are being rendered, fails the invoice with nothing converted.
TEST_F(Invoice, AListingThatBreaksOffFailsTheWholeInvoice) {
  // Nine issues would make five pages; the error comes right after the first.
  std::vector<Issue> issues;
  for (int64_t n = 1; n <= 9; ++n) issues.push_back(Closed(n, "api", Local(2025, 3, 20, 9, 0)));
  tracker.answers["acme/api"] = issues;
  tracker.failsAfterAPage["acme/api"] = "page=2: 502 Bad Gateway";
  const Repo repos[] = {{"acme", "api"}};
  const auto generated = service.Generate(Creditor(), nullptr, 0min, 100, repos);
  ASSERT_FALSE(generated);
  EXPECT_EQ(generated.error().message, "acme/api: page=2: 502 Bad Gateway");
  EXPECT_TRUE(converter.documents.empty());
}

// The document rendered page by page, its sections on worker threads, has
// every billed issue's section in the listing's order between its head and
// its tail.
TEST_F(Invoice, RendersTheSectionsPageByPageInTheListingsOrder) {
  std::vector<Issue> api;
  std::vector<Issue> web;
  // Of 41 issues the 13 multiples of 3 go to web and 28 to api. The 8 multiples of 5 last 5
  // minutes and miss the minimum of 15, which leaves 22 from api and 11 from web. That is enough
  // for many pages, some of them with fewer issues than were listed.
  for (int64_t n = 1; n <= 41; ++n) {
    Issue issue =
        Closed(n, n % 3 == 0 ? "web" : "api", Local(2025, 3, 20, 9, 0), n % 5 == 0 ? "5min" : "1h");
    // Gives each section a heading with its own number, so that a section in the wrong place
    // changes the joined text.
    issue.Body += fmt::format("## Step {}\n\n- [x] *done* <b>{}</b>\n", n, n);
    (n % 3 == 0 ? web : api).push_back(std::move(issue));
  }
  tracker.answers["acme/api"] = api;
  tracker.answers["acme/web"] = web;
  const Repo repos[] = {{"acme", "api"}, {"acme", "web"}};

  // MakeReport leaves the descriptions in its issues, so it can supply the expected sections; the
  // report from Render has lost them.
  const auto report = service.MakeReport(Creditor(), nullptr, 15min, 100, repos, LastMonth(now));
  ASSERT_TRUE(report) << report.error().message;
  const auto rendered = service.Render(Creditor(), nullptr, 15min, 100, repos, LastMonth(now));
  ASSERT_TRUE(rendered) << rendered.error().message;

  EXPECT_EQ(Shorthands(rendered->Report), Shorthands(*report));
  std::string expected;
  // Renders one section after the other on this thread, as a measure for the result of the
  // workers.
  for (const Issue& issue : report->Issues) AppendSection(expected, issue, report->Labels());
  std::string sections;
  // A run holds the sections of one page, so the runs are joined before the comparison.
  for (const std::string& run : rendered->Document.Sections) sections += run;
  EXPECT_EQ(sections, expected);
  EXPECT_THAT(sections, HasSubstr("<h5 id=\"step-41\">Step 41</h5>"));
  EXPECT_TRUE(rendered->Document.Head.ends_with("</h2>\n"));
  EXPECT_TRUE(rendered->Document.Tail.starts_with("</section>"));
}

// The request's terms reach the document; terms that break the rules stop
// the run before the tracker is asked.
TEST_F(Invoice, TheTerms) {
  tracker.answers["acme/api"] = std::vector<Issue>{Closed(1, "api", Local(2025, 3, 20, 9, 0))};
  const Repo repos[] = {{"acme", "api"}};
  const auto generated = service.Generate(
      Creditor(), nullptr, 0min, 100, repos,
      {.Language = Language::Italian, .VatRate = 8.1, .VatNumber = "CHE-123.456.788 IVA"});
  ASSERT_TRUE(generated) << generated.error().message;
  // One hour at 100 with 8.1 % of VAT: 100 + 8.10 = 108.10.
  EXPECT_EQ(generated->Report.Bill.Amount, "108.10");
  ASSERT_EQ(converter.documents.size(), 1u);
  EXPECT_THAT(converter.documents[0], HasSubstr("<html lang=\"it\">"));
  EXPECT_THAT(converter.documents[0], HasSubstr("Totale IVA inclusa:"));

  // Forgets the calls of the first run, so that the empty list below speaks for the refused one
  // alone.
  tracker.calls.clear();
  const auto refused = service.Generate(Creditor(), nullptr, 0min, 100, repos, {.VatRate = 8.1});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message, HasSubstr("needs the creditor's VatNumber"));
  EXPECT_TRUE(tracker.calls.empty());
}

TEST_F(Invoice, NoRepositoriesStillRendersAndConvertsAnEmptyInvoice) {
  // With no repositories the tracker has nothing to be asked, but the empty report is rendered and
  // converted all the same.
  const auto generated = service.Generate(Creditor(), nullptr, 0min, 100, {});
  ASSERT_TRUE(generated) << generated.error().message;
  EXPECT_TRUE(tracker.calls.empty());
  EXPECT_TRUE(generated->Report.Issues.empty());
  EXPECT_EQ(generated->Report.TotalDuration(), 0min);
  EXPECT_EQ(converter.documents.size(), 1u);
  EXPECT_NE(generated->Document, nullptr);
}

TEST_F(Invoice, RenderingAndConversionErrorsAreReturnedUnchanged) {
  converter.failure = "resulting file could not be generated: 503";
  auto conversion = service.Generate(Creditor(), nullptr, 0min, 100, {});
  ASSERT_FALSE(conversion);
  // No repository's name stands in front, unlike with a failed listing.
  EXPECT_EQ(conversion.error().message, "resulting file could not be generated: 503");

  // The failed conversion above left its document here; without this the last check could not
  // hold.
  converter.documents.clear();
  qrbill::Party unfit = Creditor();
  // Far above the 70 characters that a name may have; the message gives both numbers.
  unfit.Name = std::string(3000, 'x');  // the QR bill refuses it before rendering
  const auto rendering = service.Generate(unfit, nullptr, 0min, 100, {});
  ASSERT_FALSE(rendering);
  EXPECT_EQ(rendering.error().message,
            "invalid payment data: creditor: name: longer than 70 characters (3000)");
  EXPECT_TRUE(converter.documents.empty());
}

}  // namespace
}  // namespace invoice
