// The create command run unattended, as from cron or a systemd timer: the
// built binary against stand-ins that stall, drip, fail for a while, send what
// is no PDF or too much, while the disk fills up or a signal comes. Every run
// ends within its bounds, with its message and status, delivers nothing that
// is not whole, bills each issue once and leaves the old files intact.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/create_world.hpp"

namespace {

using namespace create_world;
using standins::Breakage;
using standins::Fault;
using testing_support::ReadFile;
using testing_support::SmtpOptions;

// The questionnaire's answers after the repositories.
constexpr const char* kAnswers =
    "Muster GmbH\nAnna Muster\nch\nZürich\n8001\nBahnhofstrasse\n1\n"
    "ch44 3199 9123 0008 8901 2\n\nBeispiel AG\nBen Kunde\nli\nVaduz\n9490\nStädtle\n5\n\n"
    "15m\n120\n";

// Seeded into out.pdf before a run and compared byte for byte afterwards: a run that fails must
// leave exactly these bytes, and a run that succeeds must replace them.
constexpr const char* kLastMonth = "%PDF-1.7 last month's invoice\n%%EOF\n";

// The names in the folder that are none of the world's own: temporary files left behind.
std::vector<std::string> Strays(const std::string& dir) {
  // Looks at the top level of dir only, so whatever lies inside config is not seen.
  std::vector<std::string> strays;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    // A test that puts another file into the world's folder, such as the kept document.html,
    // cannot use this check unchanged: the extra name would be reported as a stray.
    if (name != "config" && name != "request.json" && name != "out.pdf") strays.push_back(name);
  }
  return strays;
}

// The number of times text occurs in whole.
size_t Count(const std::string& whole, const std::string& text) {
  size_t n = 0;
  // The search goes on one character after the last hit, not after its end, so overlapping hits
  // count too: "aa" occurs twice in "aaa".
  for (size_t at = whole.find(text); at != whole.npos; at = whole.find(text, at + 1)) ++n;
  return n;
}

// Keeps the fraction, since some bounds are as fine as 4.5 s; a cast to whole seconds would let
// 4.9 s pass as 4.
double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// From here on the constants are pieces of regular expressions, joined into the expected log
// messages: dots and question marks that stand for themselves are escaped, and the port is left
// open as [0-9]+.
const std::string kVersion = "GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/version";
// The query is matched only as a run of characters without a space, so a change of the paging or
// filter parameters does not break the tests.
const std::string kListing =
    "acme/website: GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/issues\\?[^ ]+";
const std::string kConversion = "POST http://127\\.0\\.0\\.1:[0-9]+/forms/chromium/convert/html";
const std::string kSmtp = "smtps://localhost:[0-9]+";
const std::string kGenerating = "Error while generating invoice: ";
// Expected only where the whole message was sent and its end was not answered: the client cannot
// know then whether the server took the mail, and a blind second run could deliver it twice.
const std::string kMaybeDelivered =
    "; the mail may have been delivered: check with the recipient or in the sent mail before "
    "sending it again";

// Each stall ends at the bound that applies to it, told by its setting, with
// status 5; nothing is delivered and the old file stays.
TEST(UnattendedTest, StallsEndWithinTheirBounds) {
  // One row is one run in a fresh world: server shapes the mail server before the world is built,
  // arrange changes the finished world, and limits becomes the configuration's whole "limits"
  // entry. Both functions may be empty.
  struct Case {
    const char* name;
    std::function<void(MailWorld&)> arrange;
    json limits;
    Channel channel;
    std::string msg;  // a regular expression of the ERROR line's message
    double bound;     // seconds the run may take at most, start-up included
    std::function<void(SmtpOptions&)> server = {};
  };
  // The returned function keeps only the pointer, so where must outlive it; the string literals
  // passed below do.
  const auto stall = [](const char* where) { return [where](SmtpOptions& o) { o.stall = where; }; };
  // Requires exactly one try: a wait that ran into its limit is reported at once and not repeated,
  // otherwise the run would take a multiple of the bound.
  const std::string tries = ": gave up after 1 try and [0-9.]+ s: ";
  // Many rows set two limits so that the message and the time tell which one applied. With idle at
  // 500ms and request at 1500ms, a message naming limits.request shows that idle did not count
  // before the body. With idle at 1s and request at 10s, the bound of 4 s can hold only if idle
  // ended the run. In the last row run is 2s, yet the message must name mailReply with its 3s.
  const Case cases[] = {
      {"tracker silent",
       versionFault(Fault::Silent),
       {{"request", "1s"}, {"idle", "5s"}},
       Channel::File,
       "Unable connect to gitea: " + kVersion + tries +
           "no complete answer within 1s \\(limits\\.request\\)",
       4},
      // Until the body flows, only the request's own limit bounds the wait.
      {"tracker sends the headers, then nothing",
       listingFault(Fault::HeadersStall),
       {{"idle", "500ms"}, {"request", "1500ms"}},
       Channel::File,
       kGenerating + kListing + tries + "no complete answer within 1\\.5s \\(limits\\.request\\)",
       4.5},
      {"tracker sends half the page, then nothing",
       listingFault(Fault::BodyStall),
       {{"idle", "1s"}, {"request", "10s"}},
       Channel::StandardOutput,
       kGenerating + kListing + tries + "fewer than 1024 bytes came in 1s \\(limits\\.idle\\)",
       4},
      {"tracker drips the version",
       versionFault(Fault::Drip),
       {{"idle", "1s"}, {"request", "10s"}},
       Channel::Mail,
       "Unable connect to gitea: " + kVersion + tries +
           "fewer than 1024 bytes came in 1s \\(limits\\.idle\\)",
       4},
      // Before its first byte the conversion is bounded by its own deadline alone.
      {"converter silent",
       conversionBreaks(Breakage::Silent),
       {{"idle", "500ms"}, {"conversion", "1500ms"}},
       Channel::File,
       kGenerating + "request sending failed: " + kConversion + tries +
           "no complete answer within 1\\.5s \\(limits\\.conversion\\)",
       4.5},
      {"converter sends the headers, then nothing",
       conversionBreaks(Breakage::HeadersStall),
       {{"idle", "500ms"}, {"conversion", "1500ms"}},
       Channel::Mail,
       kGenerating + "request sending failed: " + kConversion + tries +
           "no complete answer within 1\\.5s \\(limits\\.conversion\\)",
       4.5},
      {"converter sends half the PDF, then nothing",
       conversionBreaks(Breakage::BodyStall),
       {{"idle", "1s"}, {"conversion", "10s"}},
       Channel::StandardOutput,
       kGenerating + "request sending failed: " + kConversion + tries +
           "fewer than 1024 bytes came in 1s \\(limits\\.idle\\)",
       4},
      {"converter drips",
       conversionBreaks(Breakage::Drip),
       {{"idle", "1s"}, {"conversion", "10s"}},
       Channel::File,
       kGenerating + "request sending failed: " + kConversion + tries +
           "fewer than 1024 bytes came in 1s \\(limits\\.idle\\)",
       4},
      {"mail server never greets",
       nullptr,
       {{"mailReply", "1s"}},
       Channel::Mail,
       "Error while sending mail: " + kSmtp + tries +
           "no greeting within 1s \\(limits\\.mailReply\\)",
       4,
       stall("greeting")},
      // RFC 5321 would wait 5 minutes for the answer to MAIL; the run's end comes first.
      {"mail server stalls at MAIL FROM",
       nullptr,
       {{"run", "3s"}},
       Channel::Mail,
       "Error while sending mail: " + kSmtp + tries +
           "the time limit of 3s \\(limits\\.run\\) ran out while waiting for the answer to MAIL "
           "FROM",
       6,
       stall("mail")},
      // Once DATA is sent the run's end does not cut the exchange: its own wait does.
      {"mail server never answers the end of the message",
       nullptr,
       {{"run", "2s"}, {"mailReply", "3s"}},
       Channel::Mail,
       "Error while sending mail: " + kSmtp + tries +
           "no reply to the end of the message within 3s \\(limits\\.mailReply\\)" +
           kMaybeDelivered,
       7,
       stall("data-end")},
  };
  for (const Case& c : cases) {
    // The mail server's options go in through the constructor, so they have to be complete here;
    // the tracker, the converter and the limits can still be changed until create runs.
    MailWorld world(c.server);
    if (c.arrange) c.arrange(world);
    world.config["limits"] = c.limits;
    // Written for the mail and standard output rows as well: those runs have no business with
    // out.pdf, and the comparison below shows that they leave it alone.
    world.dir.Write("out.pdf", kLastMonth);
    // The steady clock is not moved by corrections of the system time, which could otherwise make
    // a run look shorter or longer than it was.
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = world.create(words(c.channel), world.trusting);
    const double took = Seconds(std::chrono::steady_clock::now() - start);

    EXPECT_EQ(outcome.status, 5) << c.name << ": " << outcome.out;
    EXPECT_PRED2(matches, outcome.err, logLine("ERROR", c.msg)) << c.name;
    EXPECT_LT(took, c.bound) << c.name;
    EXPECT_EQ(ReadFile(world.path("out.pdf")), kLastMonth) << c.name;
    EXPECT_THAT(Strays(world.dir.path()), testing::IsEmpty()) << c.name;
    // Holds for the stalling mail server too, even for the row in which the message was sent and
    // only the reply to its end is missing.
    EXPECT_TRUE(world.smtp.Events("message").empty()) << c.name;
  }
}

// A fault that passes is tried again, with one INFO line, and the run bills
// as usual; one that lasts gives up naming the tries, with status 5.
TEST(UnattendedTest, TransientFaultsAreTriedAgain) {
  // The expected log is derived from two fields: retries gives the number of INFO lines about
  // another try, and error decides whether an ERROR line or the line of a mailed invoice closes
  // it. N tries leave N - 1 such INFO lines, so "after 4 tries" goes with 3.
  struct Case {
    const char* name;
    std::function<void(MailWorld&)> arrange;
    json limits;
    int status;
    std::string error;  // a regular expression of the ERROR line's message; empty: success
    size_t retries;     // INFO lines
    std::function<void(SmtpOptions&)> server = {};
  };
  // Builds the arrange function for a tracker fault; listing chooses between the issue listing and
  // the version request. The inner function captures by value because it runs long after once has
  // returned.
  const auto once = [](Fault fault, bool listing, const char* retryAfter = "", int times = 1) {
    return [=](MailWorld& w) {
      (listing ? w.tracker.listing_fault : w.tracker.version_fault) = fault;
      // The number of answers that carry the fault. The row for a tracker that stays at 503 passes
      // -1 and expects every one of the 4 tries to fail.
      w.tracker.faulty_answers = times;
      w.tracker.retry_after = retryAfter;
    };
  };
  // The counterpart for the converter. The last two parameters stand in the other order than in
  // once: here the number of faulty answers comes before Retry-After.
  const auto converterOnce = [](Breakage breakage, int times = 1, const char* retryAfter = "") {
    return [=](MailWorld& w) {
      w.converter.breakage = breakage;
      w.converter.faulty_answers = times;
      w.converter.retry_after = retryAfter;
    };
  };
  // An empty object, not a default json value, which would be null and put "limits": null into the
  // configuration.
  const json normal = json::object();
  // The first rows fail once and must succeed at the second try. The rows that use up all tries
  // send Retry-After 0, which asks for no pause, and expect 4 tries. With Retry-After 60 and a
  // conversion limit of 5s, the wait cannot fit, so the run must give up after 1 try without an
  // INFO line. The refusing mail server is tried twice within the 3s of the run before the next
  // wait would be too long.
  const Case cases[] = {
      {"one 503 from the tracker", once(Fault::Status503, false), normal, 0, "", 1},
      {"one reset listing", once(Fault::BreakMidPage, true), normal, 0, "", 1},
      {"one 429 with Retry-After", once(Fault::Status429, true, "1"), normal, 0, "", 1},
      {"one 503 from the converter", converterOnce(Breakage::Status503), normal, 0, "", 1},
      {"one reset conversion", converterOnce(Breakage::MidBody), normal, 0, "", 1},
      {"one 451 to MAIL FROM", nullptr, normal, 0, "", 1,
       [](SmtpOptions& o) { o.tempfail_mail = 1; }},
      {"a tracker that stays at 503", once(Fault::Status503, false, "0", -1), normal, 5,
       "Unable connect to gitea: " + kVersion +
           ": gave up after 4 tries and [0-9.]+ s: 503 Service Unavailable",
       3},
      {"a converter that keeps answering 429", converterOnce(Breakage::Status429, 99, "0"), normal,
       5,
       kGenerating + "request sending failed: " + kConversion +
           ": gave up after 4 tries and [0-9.]+ s: 429 Too Many Requests",
       3},
      // The wait a server asks for is not waited when it passes the deadline.
      {"Retry-After beyond the conversion's deadline",
       converterOnce(Breakage::Status503, 1, "60"),
       {{"conversion", "5s"}},
       5,
       kGenerating + "request sending failed: " + kConversion +
           ": gave up after 1 try and [0-9.]+ s: 503 Service Unavailable; the wait of 60 s "
           "before another try would pass the time limit",
       0},
      {"a mail server that keeps refusing for now",
       nullptr,
       {{"run", "3s"}},
       5,
       "Error while sending mail: " + kSmtp +
           ": gave up after 2 tries and [0-9.]+ s: .*451 4\\.3\\.0 "
           "Try again later; the wait .+",
       1,
       [](SmtpOptions& o) { o.tempfail_mail = 99; }},
  };
  for (const Case& c : cases) {
    MailWorld world(c.server);
    if (c.arrange) c.arrange(world);
    world.config["limits"] = c.limits;
    // Mail is used for each row because such a run passes the tracker, the converter and the mail
    // server in turn, so one loop can place the fault at any of the three.
    const Outcome outcome = world.create(words(Channel::Mail), world.trusting);
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.out;
    // The reason after "trying again" is left open, but [^\n]+ keeps the match within one line, so
    // each repetition of the pattern stands for one log line.
    const std::string retried = logLine("INFO", "trying again: [^\n]+");
    std::string expected;
    for (size_t i = 0; i < c.retries; ++i) expected += retried;
    // The closing line comes after the retries, as the order of the log is part of what is
    // checked: one 503 gives one "trying again" line, then the invoice line.
    expected +=
        c.error.empty() ? logLine("INFO", "invoice .+, mailed to .+") : logLine("ERROR", c.error);
    EXPECT_PRED2(matches, outcome.err, expected) << c.name;
    // Exactly one message on success: a mail that was refused with 451 and sent again must not
    // arrive twice. A run that gave up must not have delivered any.
    EXPECT_EQ(world.smtp.Events("message").size(), c.error.empty() ? 1u : 0u) << c.name;
  }
}

// What comes back with status 200 but is no whole PDF is refused on every
// channel, naming the server and what came.
TEST(UnattendedTest, AnswersThatAreNoWholePdfAreRefused) {
  struct Case {
    Breakage breakage;
    std::string what;  // a regular expression
  };
  // The first bytes appear quoted inside a message that is itself quoted in the log line, so they
  // are escaped twice. Four backslashes and \" in the source are the expression \\", which matches
  // a backslash and a quote in the log. The eight before n match two backslashes and an n: a line
  // break written as \n whose backslash was escaped once more.
  const Case cases[] = {
      {Breakage::Empty,
       "an empty answer instead of the invoice: Content-Type application/pdf, "
       "first bytes \\\\\"\\\\\""},
      {Breakage::Html,
       "no PDF instead of the invoice: Content-Type text/html, first bytes "
       "\\\\\"<!DOCTYPE html>\\\\\\\\n<html><body><h1>502 Bad \\\\\""},
      {Breakage::Truncated,
       "a PDF cut short \\(no %%EOF line at its end\\) instead of the "
       "invoice: Content-Type application/pdf, first bytes \\\\\"%PDF-1\\.7.+"},
  };
  for (const Case& c : cases) {
    // Standard output and mail need the check as much as a file does: bytes already passed on
    // cannot be taken back, so the answer has to be judged before any of it is delivered.
    for (const Channel channel : {Channel::File, Channel::StandardOutput, Channel::Mail}) {
      MailWorld world;
      world.converter.breakage = c.breakage;
      world.dir.Write("out.pdf", kLastMonth);
      const Outcome outcome = world.create(words(channel), world.trusting);
      // Status 1, not 5: in these tests 5 stands for stalls, broken connections and refusals that
      // may pass, while 1 stands for failures that another try would not mend.
      EXPECT_EQ(outcome.status, 1) << c.what;
      EXPECT_PRED2(matches, outcome.err,
                   logLine("ERROR", kGenerating + "the conversion server at " +
                                        literal(world.converter.url()) + " sent " + c.what))
          << outcome.err;
      EXPECT_EQ(ReadFile(world.path("out.pdf")), kLastMonth);
      EXPECT_TRUE(world.smtp.Events("message").empty());
    }
  }
}

// The old invoice stays whole when the new one cannot be: a cut body, a full
// disk, SIGTERM mid-run; two runs into one file leave one whole invoice.
TEST(UnattendedTest, TheOldFileSurvivesAndTwoRunsLeaveOneWholeInvoice) {
  {
    World world;
    world.config["limits"] = quickLimits();
    // The retry test survives this breakage when it happens once. Here the run is expected to give
    // up with status 5, so out.pdf must come through the failed tries unharmed.
    world.converter.breakage = Breakage::MidBody;
    world.dir.Write("out.pdf", kLastMonth);
    const Outcome cut = world.create(words(Channel::File));
    EXPECT_EQ(cut.status, 5) << cut.out;
    EXPECT_EQ(ReadFile(world.path("out.pdf")), kLastMonth);
    EXPECT_THAT(Strays(world.dir.path()), testing::IsEmpty());
  }
  {
    // A file size limit stands in for a full disk: the write fails half-way.
    World world;
    world.dir.Write("out.pdf", kLastMonth);
    Launch limited;
    limited.argv = {"prlimit", "--fsize=100000", "--"};
    const Outcome full = world.create(words(Channel::File), limited);
    EXPECT_EQ(full.status, 1) << full.out << full.err;
    EXPECT_PRED2(matches, full.err,
                 logLine("ERROR",
                         "Error while writing to output file: write out\\.pdf: File too "
                         "large"));
    EXPECT_EQ(ReadFile(world.path("out.pdf")), kLastMonth);
    EXPECT_THAT(Strays(world.dir.path()), testing::IsEmpty());
  }
  {
    // SIGTERM while the conversion takes its time, the new file prepared.
    World world;
    // A silent converter keeps the run waiting in the conversion, which leaves the script below
    // time to find the temporary file and send the signal.
    world.converter.breakage = Breakage::Silent;
    world.dir.Write("out.pdf", kLastMonth);
    Launch signalled;
    // The script starts the command in the background and looks for a name beginning with
    // .out.pdf. up to 200 times, 0.05 s apart, so for about 10 s, then sends SIGTERM. If the
    // temporary file gets another name, the loop runs out and the signal is sent without that
    // proof. The last "bash" becomes $0, which leaves "$@" as the command alone.
    signalled.argv = {"bash", "-c",
                      R"("$@" & pid=$!
                         for i in $(seq 200); do
                           ls -A | grep -q '^\.out\.pdf\.' && break; sleep 0.05
                         done
                         kill -TERM $pid; wait $pid; echo "status $?" >&2)",
                      "bash"};
    const Outcome terminated = world.create(words(Channel::File), signalled);
    // 143 is 128 + 15, the shell's status for a process ended by SIGTERM. The comparison is with
    // the whole error output, so the run must not log anything of its own.
    EXPECT_EQ(terminated.err, "status 143\n");
    EXPECT_EQ(ReadFile(world.path("out.pdf")), kLastMonth);
    // The temporary file the script waited for must be gone again, although the run was ended by a
    // signal.
    EXPECT_THAT(Strays(world.dir.path()), testing::IsEmpty());
  }
  {
    World world;
    world.dir.Write("out.pdf", kLastMonth);
    Launch twice;
    // Both runs work in the same folder at the same time. The first status is saved in x before
    // the second wait overwrites $?, so the line printed at the end shows both.
    twice.argv = {"bash", "-c",
                  R"("$@" & a=$!; "$@" & b=$!; wait $a; x=$?; wait $b; echo "status $x $?" >&2)",
                  "bash"};
    const Outcome both = world.create(words(Channel::File), twice);
    const std::string written = logLine("INFO", "invoice .+, written to out\\.pdf");
    EXPECT_PRED2(matches, both.err, written + written + "status 0 0\n");
    // Compares inside EXPECT_TRUE, so a mismatch does not print two whole PDFs. Equality with the
    // converter's PDF rules out a mixture of both runs' writes as well as last month's file.
    EXPECT_TRUE(ReadFile(world.path("out.pdf")) == *world.converter.pdf);
    EXPECT_THAT(Strays(world.dir.path()), testing::IsEmpty());
  }
}

// Runs the binary directly, without a world, since the questionnaire needs its answers on standard
// input. The old request is written by the test process, which the limit of 10 bytes does not
// touch; only the command's own write runs into it.
TEST(UnattendedTest, TheRequestCommandKeepsTheOldFileWhenTheDiskIsFull) {
  const testing_support::TempDir dir;
  const std::string old = dir.Write("request.json", R"({"Repos":["acme/website"]})");
  Launch launch{.argv = {"prlimit", "--fsize=10", "--", kBinary, "request", "request.json"},
                .input = "acme/website;\n" + std::string(kAnswers),
                .env = {},
                .unset = {},
                .cwd = dir.path()};
  const Outcome outcome = testing_support::RunProcess(launch);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, testing::EndsWith("can't write file: request.json write request.json: "
                                             "File too large\n"));
  EXPECT_EQ(ReadFile(old), R"({"Repos":["acme/website"]})");
  // One entry, request.json itself: no half-written temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// Each issue is billed once, however often the request or the tracker's pages name it.
TEST(UnattendedTest, EachIssueIsBilledOnce) {
  // How often the document names each issue when it bills it once.
  std::string once;
  {
    World world;
    world.converter.keep = world.path("document.html");
    // The documents of the later runs are compared with this one, so the test stops here if there
    // is none.
    ASSERT_EQ(world.create(words(Channel::File)).status, 0);
    once = ReadFile(world.path("document.html"));
  }
  {
    World world;
    world.converter.keep = world.path("document.html");
    // Four entries but two repositories: the repeated name, and the one that differs in case and
    // surrounding blanks, must both fall together with acme/website.
    world.dir.Write("request.json",
                    request({"acme/website", "acme/website", " ACME/Website ", "acme/api"}).dump());
    const Outcome outcome = world.create(words(Channel::File));
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const std::string html = ReadFile(world.path("document.html"));
    for (const char* title : {"Kontaktformular", "Export als CSV"}) {
      EXPECT_EQ(Count(html, title), Count(once, title)) << title;
      // Without this, a title missing from both documents would pass the comparison above as 0 ==
      // 0.
      EXPECT_GT(Count(html, title), 0u) << title;
    }
    // One listing for each of the two distinct repositories shows that the repetitions are dropped
    // before the tracker is asked, not only when the bill is drawn up.
    const auto listings = std::ranges::count_if(world.tracker.seen(), [](const auto& seen) {
      return seen.line.find("/issues") != std::string::npos;
    });
    EXPECT_EQ(listings, 2);
  }
  {
    World world;
    world.converter.keep = world.path("document.html");
    std::vector<standins::TrackerIssue> issues;
    for (int n = 1; n <= 60; ++n) {
      // The full stop after the number keeps the titles apart: without it a search for "Aufgabe 1"
      // would also count "Aufgabe 10" to "Aufgabe 19".
      issues.push_back(closedIssue(n, "Aufgabe " + std::to_string(n) + ".", "1h", 2h));
    }
    world.tracker.repos["acme/website"] = issues;
    // Pages that overlap name some issues twice, as can happen when the list shifts while it is
    // being read.
    world.tracker.overlap_pages = true;
    world.dir.Write("request.json", request({"acme/website"}).dump());
    const Outcome outcome = world.create(words(Channel::File));
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const std::string html = ReadFile(world.path("document.html"));
    // The first issue's count is the yardstick for the other 59: an issue billed once for each
    // page it came on would occur more often than its neighbours, and a lost one less often.
    const size_t each = Count(html, "Aufgabe 1.");
    EXPECT_GT(each, 0u);
    for (int n = 2; n <= 60; ++n) {
      EXPECT_EQ(Count(html, "Aufgabe " + std::to_string(n) + "."), each) << n;
    }
  }
  // Names with a dot segment could lead to another path once put into the tracker's URL. The entry
  // stands second in the request and the message counts from 0, hence "index 1".
  for (const char* entry : {"acme/..", "./website"}) {
    World world;
    world.dir.Write("request.json", request({"acme/api", entry}).dump());
    const Outcome outcome = world.create(words(Channel::File));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, testing::StartsWith("could not get repos: cannot read body: repo with "
                                                 "index 1 (\"" +
                                                 std::string(entry) + "\") has "));
  }
}

// The first input line repeats a repository in other capitals and must be refused; the question is
// then put again and takes the second line. The remaining answers follow only after that, so a
// questionnaire that accepted the first line would read the second as the answer to its next
// question.
TEST(UnattendedTest, TheQuestionnaireRefusesARepeatedRepository) {
  const testing_support::TempDir dir;
  Launch launch{
      .argv = {kBinary, "request", "asked.json"},
      .input = "acme/website, Acme/Website;\nacme/website, acme/api;\n" + std::string(kAnswers),
      .env = {},
      .unset = {},
      .cwd = dir.path()};
  const Outcome outcome = testing_support::RunProcess(launch);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_THAT(outcome.out, testing::HasSubstr("Acme/Website is listed twice: give each "
                                              "repository once"));
  const json written = json::parse(ReadFile(dir.path() + "/asked.json"));
  EXPECT_EQ(written["Repos"], json({"acme/website", "acme/api"}));
}

// Answers beyond their size bound end the run with a message naming the bound.
TEST(UnattendedTest, SizeBoundsAndRedirectsElsewhereEndTheRun) {
  {
    World world;
    // The bound has to be smaller than the listing set up below, or the run would go on to the
    // conversion.
    world.config["limits"] = {{"maxAnswer", "1KB"}};
    world.tracker.repos["acme/website"] =
        standins::SampleIssues({"acme/website"}, 5, 500, ago(1h))["acme/website"];
    const Outcome outcome = world.create(words(Channel::File));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_PRED2(matches, outcome.err,
                 logLine("ERROR", kGenerating + kListing +
                                      ": the answer is larger than 1KB \\(limits\\.maxAnswer\\)"));
  }
  for (const Channel channel : {Channel::File, Channel::StandardOutput, Channel::Mail}) {
    MailWorld world;
    world.config["limits"] = {{"maxPdf", "100KB"}};
    const Outcome outcome = world.create(words(channel), world.trusting);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_PRED2(matches, outcome.err,
                 logLine("ERROR", kGenerating + "request sending failed: " + kConversion +
                                      ": the answer is larger than 100KB \\(limits\\.maxPdf\\)"));
    // No old file is laid down here, so out.pdf must not exist at all: the run may not leave even
    // an empty or partial one.
    EXPECT_FALSE(fs::exists(world.path("out.pdf")));
    EXPECT_TRUE(world.smtp.Events("message").empty());
  }
  {
    World world;
    // The second tracker takes the same token and holds the same repositories, so a run that
    // followed the redirect would succeed and go unnoticed but for the checks below.
    standins::Gitea other(kToken);
    other.repos = world.tracker.repos;
    world.tracker.redirect_listing = other.url();
    const Outcome outcome = world.create(words(Channel::File));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_PRED2(
        matches, outcome.err,
        logLine("ERROR", kGenerating + kListing + ": redirected to " + literal(other.url()) +
                             "/api/v1/.+, not followed: it is not on " +
                             literal(world.tracker.url()) + "/api/v1/.+"));
    // Not a single request may reach the other server, as each would carry the token to a host
    // that the configuration does not name.
    EXPECT_TRUE(other.seen().empty());
  }
}

TEST(UnattendedTest, SettingsAndWarnings) {
  {
    World world;
    Launch launch;
    // Not a duration, so reading the settings must fail; the message has to name the variable, not
    // a key of the configuration file.
    launch.env["HOURBOOK_RUN_TIMEOUT"] = "half an hour";
    const Outcome outcome = world.create(words(Channel::File), launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_PRED2(matches, outcome.err,
                 logLine("ERROR",
                         "Unable to parse config: HOURBOOK_RUN_TIMEOUT: time: invalid "
                         "duration \\\\\"half an hour\\\\\""));
    // The settings are checked before the first request, so a mistyped limit ends the run without
    // touching the tracker.
    EXPECT_TRUE(world.tracker.seen().empty());
  }
  {
    // A configuration with the token that others may read: the run warns and goes on.
    World world;
    const std::string file = world.dir.Write("config/hourbook/config.json", world.config.dump());
    // Replaces the mode whatever the umask gave: read and write for the owner, read for group and
    // others, which is the 0644 the warning must show.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const Outcome outcome = world.create(words(Channel::File), {}, false);
    EXPECT_EQ(outcome.status, 0);
    // The warning comes first and the invoice line after it, with status 0: an open file mode is
    // reported but does not stop the billing.
    EXPECT_PRED2(matches, outcome.err,
                 logLine("WARN",
                         "the configuration file .+/config\\.json holds a token and others "
                         "than its owner may read it \\(mode 0644\\): chmod 600 it") +
                     logLine("INFO", "invoice .+, written to out\\.pdf"));
    EXPECT_TRUE(fs::exists(world.path("out.pdf")));
  }
}

}  // namespace
