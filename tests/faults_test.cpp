// The create command when an outside service fails: the built binary against
// stand-ins that break the way the real services and what stands in front of
// them break. Every failure ends with its message and a non-zero status,
// delivers nothing incomplete, leaves the request file alone and shows no
// secret.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/create_world.hpp"

namespace {

using namespace create_world;
using standins::Breakage;
using standins::Fault;
using testing_support::ReadFile;
using testing_support::SmtpOptions;

// The chosen delivery sets two things for a case: the command line, through Words, and where a cut
// PDF may be found afterwards, in out.pdf or on standard output. No case lets a cut PDF through by
// mail.
enum class Delivery { File, StandardOutput, Mail };

// Without -o or -email the PDF goes to standard output, so that delivery passes the request file
// alone. The empty list after the switch is there because an enum class can hold a value outside
// its enumerators, and the function must still return something.
std::vector<std::string> Words(Delivery delivery) {
  switch (delivery) {
    case Delivery::File:
      return {"-o", "out.pdf", "request.json"};
    case Delivery::StandardOutput:
      return {"request.json"};
    case Delivery::Mail:
      return {"-email", "request.json"};
  }
  return {};
}

// Whether part is a proper beginning of whole: bytes delivered in part.
bool CutShort(const std::string& part, const std::string& whole) {
  // The size test is strict, so a complete PDF does not count as cut. An empty part does, since
  // every string starts with the empty one: for "abcd", both "" and "abc" pass, while "abcd" and
  // "abd" fail.
  return part.size() < whole.size() && whole.starts_with(part);
}

TEST(FaultsTest, FailuresDeliverNothingIncomplete) {
  struct Case {
    const char* name;
    // Changes the world after it is built and before the command runs. It may be null, as in the
    // mail server cases, so the loop tests it before calling.
    std::function<void(MailWorld&)> arrange;
    Delivery delivery;
    int status;
    std::string msg;  // a regular expression of the message
    // The PDF went out in part: the message is then the fatal line on
    // standard error when the delivery is standard output, which holds the part.
    bool cut = false;
    // Goes to the MailWorld constructor, unlike arrange, which gets a world that already exists.
    // Most cases leave it empty.
    std::function<void(SmtpOptions&)> server = {};
    bool skipAsRoot = false;
  };
  const std::string generating = "Error while generating invoice: ";
  // Version failures expect this prefix and status 2, while listing failures carry the
  // "generating" prefix and status 1. The port is matched as any digits, and the dots of the
  // address are escaped because this is a regular expression.
  const std::string tracker =
      "Unable connect to gitea: GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/version: ";
  const std::string listing =
      generating +
      "acme/website: GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/issues\\?[^ ]+: ";
  // The ampersands on both sides pin the parameter to exactly page 2: neither "&page=20&" nor
  // "&per_page=2&" would match.
  const std::string secondPage = generating +
                                 "acme/website: GET "
                                 "http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/"
                                 "issues\\?[^ ]*&page=2&[^ ]*: ";
  const std::string closed = "transfer closed with [0-9]+ bytes remaining to read";
  const std::string converted =
      "POST http://127\\.0\\.0\\.1:[0-9]+/forms/chromium/convert/html: " + closed;
  const std::string mailing = "Error while sending mail: ";
  // The returned lambda runs later, from the loop, so it must hold the fault by value; a reference
  // to the parameter would dangle by then.
  const auto listed = [](Fault fault) {
    return [fault](MailWorld& w) { w.tracker.listing_fault = fault; };
  };
  const auto version = [](Fault fault) {
    return [fault](MailWorld& w) { w.tracker.version_fault = fault; };
  };
  const auto conversion = [](Breakage breakage) {
    return [breakage](MailWorld& w) { w.converter.breakage = breakage; };
  };
  // Takes a pointer to a member, so one helper can switch on whichever boolean option a case
  // names.
  const auto smtp = [](bool SmtpOptions::*option) {
    return [option](SmtpOptions& o) { o.*option = true; };
  };
  // The sample issues replace the repository's own so that the listing reaches a second page;
  // fault_page then puts the break there, and secondPage checks that the failing request was the
  // one for page 2.
  const auto secondPageBreaks = [](MailWorld& w) {
    w.tracker.repos["acme/website"] =
        standins::SampleIssues({"acme/website"}, 60, 200, ago(1h))["acme/website"];
    w.tracker.listing_fault = Fault::BreakMidPage;
    w.tracker.fault_page = 2;
  };
  // The order matters: the configuration is dumped to the file before it is set to null, and the
  // null makes the loop pass false for writeConfig, so that create is not asked to write the file
  // again. ASSERT_EQ compiles here because the lambda returns nothing.
  const auto unreadableConfig = [](MailWorld& w) {
    const std::string file = w.dir.Write("config/hourbook/config.json", w.config.dump());
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    w.config = nullptr;  // written already
  };
  // Fields are filled by position, so a case that needs a late one spells out those before it, as
  // the last case does with false and nullptr to reach skipAsRoot. In the raw strings, two
  // backslashes and a quote match a backslash followed by a quote, which is how quotes inside a
  // message appear in the log line.
  const Case cases[] = {
      {"version answered with 500", version(Fault::Status500), Delivery::File, 2,
       tracker + "500 Internal Server Error"},
      {"version answer malformed", version(Fault::MalformedJSON), Delivery::File, 2,
       tracker + "unreadable answer: invalid JSON: .+"},
      {"version answer breaks off", version(Fault::BreakMidPage), Delivery::File, 2,
       tracker + closed},
      {"version a number", version(Fault::NumberForText), Delivery::File, 2,
       tracker + "unreadable answer: version holds a number where a string belongs"},
      {"listing answered with 500", listed(Fault::Status500), Delivery::File, 1,
       listing + "500 Internal Server Error"},
      {"listing malformed", listed(Fault::MalformedJSON), Delivery::File, 1,
       listing + "unreadable answer: invalid JSON: .+"},
      {"an object where the issue list belongs", listed(Fault::WrongShape), Delivery::File, 1,
       listing + "unreadable answer: the issue list holds an object where an array belongs"},
      {"a number where a title belongs", listed(Fault::NumberForText), Delivery::File, 1,
       listing + "unreadable answer: cannot read an issue: title holds a number where a string "
                 "belongs"},
      {"listing breaks off mid-page", listed(Fault::BreakMidPage), Delivery::File, 1,
       listing + closed},
      {"listing breaks off on its second page", secondPageBreaks, Delivery::File, 1,
       secondPage + closed},
      {"listing breaks off, to standard output", listed(Fault::BreakMidPage),
       Delivery::StandardOutput, 1, listing + closed},
      {"listing breaks off, by mail", listed(Fault::BreakMidPage), Delivery::Mail, 1,
       listing + closed},
      {"conversion answers 503, by mail", conversion(Breakage::Status503), Delivery::Mail, 1,
       generating + R"(resulting file could not be generated: 503, the server answered )"
                    R"(\\"Service Unavailable\\")"},
      {"conversion breaks off after the headers, to standard output",
       conversion(Breakage::AfterHeaders), Delivery::StandardOutput, 1,
       "Error while writing to standard output: " + converted, true},
      {"conversion breaks off after the headers, by mail", conversion(Breakage::AfterHeaders),
       Delivery::Mail, 1, mailing + R"(attachment \\"invoice\.pdf\\": )" + converted},
      {"conversion breaks off mid-body, into the file", conversion(Breakage::MidBody),
       Delivery::File, 1, "Error while writing to output file: " + converted, true},
      {"mail server drops the connection at the end of DATA", nullptr, Delivery::Mail, 1,
       mailing + ".+", false, smtp(&SmtpOptions::drop_data)},
      {"mail server refuses MAIL FROM", nullptr, Delivery::Mail, 1,
       mailing + ".*550.*Sender rejected.*", false, smtp(&SmtpOptions::reject_mail_from)},
      // Root reads the file whatever its mode, so the case only means something for others.
      {"configuration unreadable", unreadableConfig, Delivery::File, 1,
       "Unable to parse config: open .+/config/hourbook/config\\.json: Permission denied", false,
       nullptr, true},
  };
  for (const auto& c : cases) {
    if (c.skipAsRoot && ::geteuid() == 0) continue;
    // Each case gets a world of its own, so faults, recorded mail and a leftover out.pdf cannot
    // reach the next one.
    MailWorld world(c.server);
    if (c.arrange) c.arrange(world);
    // Read after arrange and before the command, to be compared once the command has ended.
    const std::string request = ReadFile(world.path("request.json"));
    // Must follow arrange, which may have set the configuration to null.
    const bool writeConfig = !world.config.is_null();
    const Outcome outcome = world.create(Words(c.delivery), world.trusting, writeConfig);
    const std::string& pdf = *world.converter.pdf;

    EXPECT_EQ(outcome.status, c.status) << c.name;
    // Only a cut on standard output takes this branch. The case cut in the file goes to the other
    // one: it expects an ordinary error line and nothing on standard output.
    if (c.cut && c.delivery == Delivery::StandardOutput) {
      EXPECT_PRED2(matches, outcome.err, fatalLine(c.msg)) << c.name;
      EXPECT_PRED2(CutShort, outcome.out, pdf) << c.name;
    } else {
      EXPECT_PRED2(matches, outcome.err, logLine("ERROR", c.msg)) << c.name;
      EXPECT_EQ(outcome.out, "") << c.name;
    }
    // File deliveries that fail at the version or listing request are not marked cut, so for them
    // out.pdf must not even have been created.
    if (c.cut && c.delivery == Delivery::File) {
      EXPECT_PRED2(CutShort, ReadFile(world.path("out.pdf")), pdf) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << c.name;
    }
    // Holds for every case, including the one where the server drops the connection at the end of
    // DATA.
    EXPECT_TRUE(world.smtp.Events("message").empty()) << c.name;
    // Comparing inside EXPECT_TRUE makes a failure print the case name without both file contents.
    EXPECT_TRUE(ReadFile(world.path("request.json")) == request) << c.name;
  }
}

}  // namespace
