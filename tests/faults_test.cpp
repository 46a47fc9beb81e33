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

TEST(FaultsTest, FailuresDeliverNothingIncomplete) {
  struct Case {
    const char* name;
    std::function<void(MailWorld&)> arrange;
    Channel delivery;
    int status;
    std::string msg;  // a regular expression of the message
    std::function<void(SmtpOptions&)> server = {};
    bool skipAsRoot = false;
  };
  const std::string generating = "Error while generating invoice: ";
  const std::string tracker =
      "Unable connect to gitea: GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/version: ";
  const std::string listing =
      generating +
      "acme/website: GET http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/issues\\?[^ ]+: ";
  const std::string secondPage = generating +
                                 "acme/website: GET "
                                 "http://127\\.0\\.0\\.1:[0-9]+/api/v1/repos/acme/website/"
                                 "issues\\?[^ ]*&page=2&[^ ]*: ";
  const std::string closed = "transfer closed with [0-9]+ bytes remaining to read";
  // A connection that breaks is tried again, until the short limits of the cases run out.
  const std::string gaveUp = "gave up after 2 tries and [0-9.]+ s: ";
  const std::string outlasted =
      "; the wait of [0-9.]+ s before another try would pass the time limit";
  const std::string converted = generating +
                                "request sending failed: POST "
                                "http://127\\.0\\.0\\.1:[0-9]+/forms/chromium/convert/html: " +
                                gaveUp;
  const std::string mailing = "Error while sending mail: ";
  const std::string maybeDelivered =
      ".+; the mail may have been delivered: check with the recipient or in the sent mail before "
      "sending it again";
  const auto smtp = [](bool SmtpOptions::*option) {
    return [option](SmtpOptions& o) { o.*option = true; };
  };
  const auto secondPageBreaks = [](MailWorld& w) {
    w.tracker.repos["acme/website"] =
        standins::SampleIssues({"acme/website"}, 60, 200, ago(1h))["acme/website"];
    w.tracker.listing_fault = Fault::BreakMidPage;
    w.tracker.fault_page = 2;
  };
  const auto unreadableConfig = [](MailWorld& w) {
    const std::string file = w.dir.Write("config/hourbook/config.json", w.config.dump());
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    w.config = nullptr;  // written already
  };
  const Case cases[] = {
      {"version answered with 500", versionFault(Fault::Status500), Channel::File, 2,
       tracker + "500 Internal Server Error"},
      {"version answer malformed", versionFault(Fault::MalformedJSON), Channel::File, 2,
       tracker + "unreadable answer: invalid JSON: .+"},
      {"version answer breaks off", versionFault(Fault::BreakMidPage), Channel::File, 5,
       tracker + gaveUp + closed + outlasted},
      {"version a number", versionFault(Fault::NumberForText), Channel::File, 2,
       tracker + "unreadable answer: version holds a number where a string belongs"},
      {"listing answered with 500", listingFault(Fault::Status500), Channel::File, 1,
       listing + "500 Internal Server Error"},
      {"listing malformed", listingFault(Fault::MalformedJSON), Channel::File, 1,
       listing + "unreadable answer: invalid JSON: .+"},
      {"an object where the issue list belongs", listingFault(Fault::WrongShape), Channel::File, 1,
       listing + "unreadable answer: the issue list holds an object where an array belongs"},
      {"a number where a title belongs", listingFault(Fault::NumberForText), Channel::File, 1,
       listing + "unreadable answer: cannot read an issue: title holds a number where a string "
                 "belongs"},
      {"listing breaks off mid-page", listingFault(Fault::BreakMidPage), Channel::File, 5,
       listing + gaveUp + closed + outlasted},
      {"listing breaks off on its second page", secondPageBreaks, Channel::File, 5,
       secondPage + gaveUp + closed + outlasted},
      {"listing breaks off, to standard output", listingFault(Fault::BreakMidPage),
       Channel::StandardOutput, 5, listing + gaveUp + closed + outlasted},
      {"listing breaks off, by mail", listingFault(Fault::BreakMidPage), Channel::Mail, 5,
       listing + gaveUp + closed + outlasted},
      {"conversion answers 503, by mail", conversionBreaks(Breakage::Status503), Channel::Mail, 5,
       converted + "503 Service Unavailable" + outlasted},
      {"conversion breaks off after the headers, to standard output",
       conversionBreaks(Breakage::AfterHeaders), Channel::StandardOutput, 5,
       converted + closed + outlasted},
      {"conversion breaks off after the headers, by mail", conversionBreaks(Breakage::AfterHeaders),
       Channel::Mail, 5, converted + closed + outlasted},
      {"conversion breaks off mid-body, into the file", conversionBreaks(Breakage::MidBody),
       Channel::File, 5, converted + closed + outlasted},
      {"mail server drops the connection at the end of DATA", nullptr, Channel::Mail, 1,
       mailing + maybeDelivered, smtp(&SmtpOptions::drop_data)},
      {"mail server refuses MAIL FROM", nullptr, Channel::Mail, 1,
       mailing + ".*550.*Sender rejected.*", smtp(&SmtpOptions::reject_mail_from)},
      // Root reads the file whatever its mode, so the case only means something for others.
      {"configuration unreadable", unreadableConfig, Channel::File, 1,
       "Unable to parse config: open .+/config/hourbook/config\\.json: Permission denied", nullptr,
       true},
  };
  for (const auto& c : cases) {
    if (c.skipAsRoot && ::geteuid() == 0) continue;
    MailWorld world(c.server);
    world.config["limits"] = quickLimits();
    if (c.arrange) c.arrange(world);
    const std::string request = ReadFile(world.path("request.json"));
    const bool writeConfig = !world.config.is_null();
    const Outcome outcome = world.create(words(c.delivery), world.trusting, writeConfig);

    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_PRED2(matches, outcome.err, retries() + logLine("ERROR", c.msg)) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << c.name;
    EXPECT_TRUE(world.smtp.Events("message").empty()) << c.name;
    EXPECT_TRUE(ReadFile(world.path("request.json")) == request) << c.name;
  }
}

}  // namespace
