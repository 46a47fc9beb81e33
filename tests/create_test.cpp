// The create command end to end: the built binary against a stand-in Gitea
// tracker and a stand-in Gotenberg on loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/ascii.hpp"
#include "platform/base64.hpp"
#include "tests/support/create_world.hpp"
#include "tests/support/payload.hpp"
#include "tests/support/pdf.hpp"

namespace {

using namespace create_world;
using testing_support::ReadFile;

TEST(CreateTest, SetUpFailuresEndWithTheirStatus) {
  struct Case {
    const char* name;
    std::function<void(World&, Launch&)> arrange;
    bool writeConfig;  // World::config into the file after arrange
    int status;
    std::string msg;  // a regular expression of the log line's message
  };
  const Case cases[] = {
      {"relative XDG_CONFIG_HOME", [](World&, Launch& l) { l.env["XDG_CONFIG_HOME"] = "config"; },
       true, 1, "Unable to load config dir"},
      {"neither XDG_CONFIG_HOME nor HOME",
       [](World&, Launch& l) {
         l.unset = {"XDG_CONFIG_HOME", "HOME"};
       },
       true, 1, "Unable to load config dir"},
      {"empty configuration file",
       [](World& w, Launch&) { w.dir.Write("config/hourbook/config.json", ""); }, false, 1,
       "Unable to parse config: EOF"},
      {"configuration file is a folder",
       [](World& w, Launch&) { fs::create_directory(w.configDir() + "/config.json"); }, false, 1,
       "Unable to parse config: .+"},
      {"port written as a number",
       [](World& w, Launch&) { w.config["email"]["SMTP"]["Port"] = 465; }, true, 1,
       "Unable to parse config: .+"},
      {"nothing configured", [](World&, Launch&) {}, false, 2, "Unable connect to gitea: .+"},
      {"wrong token", [](World& w, Launch&) { w.config["gitea"]["token"] = "wrong"; }, true, 2,
       "Unable connect to gitea: invalid username, password or token"},
      {"tracker too old", [](World& w, Launch&) { w.tracker.version = "1.10.2"; }, true, 2,
       "Unable connect to gitea: gitea server at .+ is older than 1\\.11\\.0"},
      {"no conversion server", [](World& w, Launch&) { w.config["pdf"]["hostname"] = ""; }, true, 3,
       "Unable connect to gotenberg: empty hostname"},
      {"empty conversion server in the environment",
       [](World& w, Launch& l) {
         w.config.erase("pdf");
         l.env["PDF_HOSTNAME"] = "";
       },
       true, 3, "Unable connect to gotenberg: empty hostname"},
  };
  for (const auto& c : cases) {
    World world;
    Launch launch;
    c.arrange(world, launch);
    const Outcome outcome = world.create({"-o", "out.pdf", "request.json"}, launch, c.writeConfig);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_PRED2(matches, outcome.out, logLine("ERROR", c.msg)) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << c.name;
    EXPECT_TRUE(world.converter.forms().empty()) << c.name;
  }
}

TEST(CreateTest, FailuresAfterSetUpDeliverNothing) {
  struct Case {
    const char* name;
    std::function<void(World&)> arrange;
    std::vector<std::string> words;
    int status;
    std::string out;  // a regular expression of standard output
    bool fileLeft;    // out.pdf exists afterwards, as far as it was written
  };
  const std::string badRepos =
      "could not get repos: cannot read body: repo with index 1 does not split into 2 parts";
  const Case cases[] = {
      {"repository entry without a slash",
       [](World& w) {
         w.dir.Write("request.json", request({"acme/website", "acme"}).dump());
       },
       {"-o", "out.pdf", "request.json"},
       1,
       literal(badRepos),
       false},
      {"repository entry without a slash, services first",
       [](World& w) {
         w.dir.Write("request.json", request({"acme/website", "acme"}).dump());
         w.config["pdf"]["hostname"] = "";
       },
       {"request.json"},
       3,
       logLine("ERROR", "Unable connect to gotenberg: empty hostname"),
       false},
      {"unknown repository",
       [](World& w) {
         w.dir.Write("request.json", request({"acme/website", "acme/gone"}).dump());
       },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR", "Error while generating invoice: The target couldn't be found\\."),
       false},
      {"conversion answers 503",
       [](World& w) { w.converter.breakage = standins::Breakage::Status503; },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR",
               "Error while generating invoice: resulting file could not be generated: 503"),
       false},
      {"conversion answers 503, to standard output",
       [](World& w) { w.converter.breakage = standins::Breakage::Status503; },
       {"request.json"},
       1,
       logLine("ERROR",
               "Error while generating invoice: resulting file could not be generated: 503"),
       false},
      {"conversion server gone",
       [](World& w) {
         w.config["pdf"]["hostname"] =
             "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort());
       },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR", "Error while generating invoice: request sending failed: .+"),
       false},
      {"output folder missing",
       [](World&) {},
       {"-o", "missing/out.pdf", "request.json"},
       1,
       logLine("ERROR", "Error opening output file: .+"),
       false},
      {"full device",
       [](World&) {},
       {"-o", "/dev/full", "request.json"},
       1,
       logLine("ERROR", "Error while writing to output file: .+"),
       false},
      {"conversion breaks off after the headers",
       [](World& w) { w.converter.breakage = standins::Breakage::AfterHeaders; },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR", "Error while writing to output file: .+"),
       true},
  };
  for (const auto& c : cases) {
    World world;
    c.arrange(world);
    const Outcome outcome = world.create(c.words);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_PRED2(matches, outcome.out, c.out) << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    EXPECT_EQ(fs::exists(world.path("out.pdf")), c.fileLeft) << c.name;
  }
}

// Payment data that the QR bill refuses ends the run like a failed
// generation: parties before the tracker lists any issue, the amount once
// the report is built; nothing is converted or written.
TEST(CreateTest, RefusesPaymentDataThatBreaksTheQRBillRules) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string msg;  // behind "Error while generating invoice: "
    bool listed;      // the tracker was asked for issues
  };
  const Case cases[] = {
      {"creditor name of 71 characters",
       [](json& r) { r["Creditor"]["name"] = std::string(71, 'x'); },
       "invalid payment data: creditor: name: longer than 70 characters (71)", false},
      {"emoji in the debtor's town", [](json& r) { r["Debtor"]["Address"]["place"] = "Luzern 😀"; },
       "invalid payment data: debtor: place: this character cannot be printed on a QR bill: "
       "😀 (U+1F600)",
       false},
      {"IBAN with a wrong check digit",
       [](json& r) { r["Creditor"]["iban"] = "CH44 3199 9123 0008 8901 3"; },
       "invalid payment data: creditor: iban: not a valid IBAN: the check digits do not match",
       false},
      {"a negative rate", [](json& r) { r["HourlyRate"] = -120; },
       "invalid payment data: amount: negative (-450.00)", true},
  };
  for (const auto& c : cases) {
    World world;
    json r = request({"acme/website", "acme/api"});
    c.change(r);
    world.dir.Write("request.json", r.dump());
    const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_PRED2(matches, outcome.out,
                 logLine("ERROR", literal("Error while generating invoice: " + c.msg)))
        << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
    const auto seen = world.tracker.seen();
    EXPECT_EQ(std::ranges::any_of(seen,
                                  [](const standins::SeenRequest& request) {
                                    return request.line.find("/issues") != std::string::npos;
                                  }),
              c.listed)
        << c.name;
    EXPECT_TRUE(world.converter.forms().empty()) << c.name;
    EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << c.name;
  }
}

// A total of 0.00 still makes an invoice: its QR bill is a notification.
TEST(CreateTest, RateZeroBillsANotification) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  json r = request({"acme/website"});
  r["HourlyRate"] = 0;
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "");

  const fs::path pdf = world.path("out.pdf");
  const auto pages = testing_support::ReadPages(pdf, world.dir.path());
  ASSERT_FALSE(pages.empty());
  // (the layout test measures where the message stands under its label)
  EXPECT_THAT(pages[0].text(), testing::HasSubstr("Zusätzliche Informationen"));
  EXPECT_THAT(pages[0].text(), testing::HasSubstr("NICHT ZUR ZAHLUNG VERWENDEN"));
  const auto payload = testing_support::ScanQR(pdf, 1, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page 1";
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto lines = testing_support::PayloadLines(*payload);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[18], "0.00");
  EXPECT_EQ(lines[29], "NICHT ZUR ZAHLUNG VERWENDEN");
}

// A French invoice with VAT and payment terms: its texts, the total
// including VAT in the table and in the code, and the bill information after
// the code's trailer.
TEST(CreateTest, FrenchInvoiceWithVatAndTerms) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  json r = request({"acme/website"});
  r["Language"] = "fr";
  r["VatRate"] = 8.1;
  r["VatNumber"] = "CHE-123.456.788 TVA";
  r["PaymentTermDays"] = 30;
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

  const fs::path pdf = world.path("out.pdf");
  const auto pages = testing_support::ReadPages(pdf, world.dir.path());
  ASSERT_FALSE(pages.empty());
  const std::string page = pages[0].text();
  for (const char* text :
       {"Facture", "Total hors TVA", "TVA 8.1", "Total TVA incluse", "CHE-123.456.788 TVA",
        "Conditions de paiement", "payable dans un délai de 30 jours", "Section paiement",
        "Récépissé", "Point de dépôt"}) {
    EXPECT_THAT(page, testing::HasSubstr(text));
  }
  EXPECT_THAT(page, testing::Not(testing::HasSubstr("Rechnung")));
  const auto payload = testing_support::ScanQR(pdf, 1, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page 1";
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto lines = testing_support::PayloadLines(*payload);
  ASSERT_EQ(lines.size(), 32u) << *payload;
  EXPECT_THAT(page, testing::HasSubstr(lines[18] + " CHF")) << "the billed total in the table";
  const auto information = testing_support::ReadBillInformation(lines[31]);
  ASSERT_TRUE(information) << lines[31];
  using Tags = std::vector<std::pair<std::string, std::string>>;
  ASSERT_EQ(information->size(), 5u) << lines[31];
  const std::string date = (*information)[1].second;  // the invoice date, YYMMDD
  EXPECT_TRUE(date.size() == 6 && std::ranges::all_of(date, ::isdigit)) << date;
  EXPECT_EQ(
      *information,
      (Tags{{"10", lines[28]}, {"11", date}, {"30", "123456788"}, {"32", "8.1"}, {"40", "0:30"}}));
}

// What the questionnaire accepts, create accepts: a country and an IBAN in
// lower case go into the QR code upper-cased.
TEST(CreateTest, TakesTheRequestTheQuestionnaireWrote) {
  World world;
  Launch answers{.argv = {kBinary, "request", "asked.json"},
                 .input =
                     "acme/website;\nMuster GmbH\nAnna Muster\nch\nZürich\n8001\n"
                     "Bahnhofstrasse\n1\nch44 3199 9123 0008 8901 2\n"
                     "\nBeispiel AG\nBen Kunde\nli\nVaduz\n9490\nStädtle\n5\n\n"
                     "15m\n120\n",
                 .env = {},
                 .unset = {},
                 .cwd = world.dir.path()};
  ASSERT_EQ(testing_support::RunProcess(answers).status, 0);
  world.converter.pdf.reset();  // printed by Chromium
  const Outcome outcome = world.create({"-o", "out.pdf", "asked.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto payload = testing_support::ScanQR(world.path("out.pdf"), 1, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page 1";
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto lines = testing_support::PayloadLines(*payload);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[3], "CH4431999123000889012");
  EXPECT_EQ(lines[10], "CH");
  EXPECT_EQ(lines[26], "LI");
}

TEST(CreateTest, StandardOutputFailuresAreFatal) {
  const std::string fatal = fatalLine("Error while writing to standard output: .+");
  {
    World world;
    const Outcome full = world.create({"request.json"}, stdoutTo("/dev/full"));
    EXPECT_EQ(full.status, 1);
    EXPECT_PRED2(matches, full.err, fatal);
  }
  {
    World world;
    world.converter.breakage = standins::Breakage::MidBody;
    const Outcome cut = world.create({"request.json"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_PRED2(matches, cut.err, fatal);
    EXPECT_LT(cut.out.size(), world.converter.pdf->size());
  }
  {
    World world;
    Launch pipe;
    pipe.argv = {"bash", "-c", R"("$@" | head -c 1 >/dev/null; echo "status ${PIPESTATUS[0]}" >&2)",
                 "bash"};
    const Outcome closed = world.create({"request.json"}, pipe);
    EXPECT_PRED2(matches, closed.err, fatal + "status 1\n");
  }
}

TEST(CreateTest, RefusesToWriteThePdfOntoATerminal) {
  World world;
  const Outcome outcome = world.create({"request.json"}, onTerminal());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, testing::HasSubstr("not written to a terminal"));
  EXPECT_THAT(outcome.err, testing::HasSubstr("-o invoice.pdf"));
  EXPECT_TRUE(world.tracker.seen().empty());
  // A file still works from a terminal.
  EXPECT_EQ(world.create({"-o", "out.pdf", "request.json"}, onTerminal()).status, 0);
  EXPECT_EQ(ReadFile(world.path("out.pdf")), *world.converter.pdf);
}

TEST(CreateTest, RefusesToWriteThePdfOverTheRequest) {
  World world;
  const std::string before = ReadFile(world.path("request.json"));
  const Outcome outcome = world.create({"-o", "./request.json", "request.json"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, testing::HasSubstr("is the request file"));
  EXPECT_TRUE(world.tracker.seen().empty());
  EXPECT_EQ(ReadFile(world.path("request.json")), before);
}

TEST(CreateTest, StandardOutputCarriesTheConvertersBytesAlone) {
  World world;
  const Outcome outcome = world.create({"request.json"});
  EXPECT_EQ(outcome.status, 0) << outcome.out.substr(0, 300) << outcome.err;
  EXPECT_TRUE(outcome.out == *world.converter.pdf) << outcome.out.size() << " bytes";
  EXPECT_EQ(outcome.err, "");
  ASSERT_EQ(world.converter.forms().size(), 1u);
}

TEST(CreateTest, WritesTheOutputFile) {
  World world;
  const mode_t previous = ::umask(022);
  const Outcome fresh = world.create({"-o", "new.pdf", "request.json"});
  ::umask(previous);
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out, "");
  EXPECT_EQ(fresh.err, "");
  EXPECT_TRUE(ReadFile(world.path("new.pdf")) == *world.converter.pdf);
  struct stat info {};
  ASSERT_EQ(::stat(world.path("new.pdf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // An existing, longer file is truncated and keeps its mode.
  const std::string old = world.dir.Write("old.pdf", std::string(500'000, 'x'));
  ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
  const Outcome existing = world.create({"-o=old.pdf", "request.json"});
  EXPECT_EQ(existing.status, 0);
  EXPECT_TRUE(ReadFile(old) == *world.converter.pdf);
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(CreateTest, NothingToBillCreatesNoFile) {
  World world;
  json r = request({"acme/website", "acme/api"});
  r["DurationThreshold"] = 3'600'000'000'000 * 100;
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_PRED2(matches, outcome.out, logLine("INFO", "no suitable issues to be billed"));
  EXPECT_FALSE(fs::exists(world.path("out.pdf")));
  EXPECT_EQ(world.converter.forms().size(), 1u);  // the empty invoice is still converted
}

TEST(CreateTest, LogTimeIsLocalWithItsOffset) {
  struct Case {
    const char* tz;
    std::string zone;
  };
  for (const Case& c :
       {Case{"UTC0", "Z"}, Case{"IST-5:30", "\\+05:30"}, Case{"Europe/Zurich", "\\+0[12]:00"}}) {
    World world;
    world.config["pdf"]["hostname"] = "";
    Launch launch;
    launch.env["TZ"] = c.tz;
    const Outcome outcome = world.create({"request.json"}, launch);
    EXPECT_PRED2(matches, outcome.out,
                 "time=[-0-9]{10}T[:0-9]{8}\\.[0-9]{3}" + c.zone +
                     " level=ERROR msg=\"Unable connect to gotenberg: empty hostname\"\n")
        << c.tz;
  }
}

// The attachment of a mail as the SMTP stand-in received it: its part's
// header lines and its decoded bytes.
struct Attached {
  std::string headers;
  std::optional<std::string> bytes;
};

Attached Attachment(const std::string& data) {
  const auto disposition = data.find("Content-Disposition: attachment;");
  if (disposition == std::string::npos) return {};
  const auto body = data.find("\r\n\r\n", disposition);
  const auto end = data.find("\r\n--", body);
  std::string base64 = data.substr(body + 4, end - body - 4);
  std::erase(base64, '\r');
  std::erase(base64, '\n');
  return {data.substr(disposition, body - disposition), platform::DecodeBase64(base64)};
}

TEST(CreateTest, MailsTheInvoiceAndNothingElse) {
  MailWorld world;
  const Outcome outcome = world.create({"-email", "-o", "out.pdf", "request.json"}, world.trusting);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(fs::exists(world.path("out.pdf")));

  const auto auths = world.smtp.Events("auth");
  ASSERT_EQ(auths.size(), 1u);
  EXPECT_EQ(auths[0]["login"], "hourbook");
  EXPECT_EQ(auths[0]["success"], true);
  const auto messages = world.smtp.Events("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["mail_from"], "rechnung@muster-software.ch");
  EXPECT_EQ(messages[0]["rcpt_tos"], json::array({"buchhaltung@beispiel.ch"}));
  const std::string data = messages[0]["data"];
  EXPECT_THAT(data,
              testing::HasSubstr(
                  "\r\nSubject: Invoice from Muster Software <rechnung@muster-software.ch>\r\n"));
  EXPECT_THAT(data, testing::HasSubstr("\r\nTo: <buchhaltung@beispiel.ch>\r\n"));
  const Attached pdf = Attachment(data);
  EXPECT_THAT(pdf.headers, testing::HasSubstr("filename=\"invoice.pdf\""));
  EXPECT_THAT(pdf.headers, testing::HasSubstr("Content-Type: application/pdf"));
  ASSERT_TRUE(pdf.bytes);
  EXPECT_TRUE(*pdf.bytes == *world.converter.pdf) << pdf.bytes->size() << " bytes";
}

// The subject follows the request's language; without one it stays English.
TEST(CreateTest, MailSubjectInTheRequestsLanguage) {
  const struct {
    const char* language;  // nullptr: no key
    const char* subject;
  } cases[] = {
      {nullptr, "Invoice from"}, {"de", "Rechnung von"}, {"fr", "Facture de"},
      {"it", "Fattura da"},      {"en", "Invoice from"},
  };
  for (const auto& c : cases) {
    MailWorld world;
    json r = request({"acme/website"});
    if (c.language != nullptr) r["language"] = c.language;
    world.dir.Write("request.json", r.dump());
    const Outcome outcome = world.create({"-email", "request.json"}, world.trusting);
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    const auto messages = world.smtp.Events("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(std::string(messages[0]["data"]),
                testing::HasSubstr(std::string("\r\nSubject: ") + c.subject +
                                   " Muster Software <rechnung@muster-software.ch>\r\n"))
        << (c.language ? c.language : "no language");
  }
}

TEST(CreateTest, MailFailuresSendNothing) {
  using Options = testing_support::SmtpOptions;
  struct Case {
    const char* name;
    std::function<void(Options&)> server;
    std::function<void(MailWorld&)> arrange;
    std::string msg;
  };
  const Case cases[] = {
      {"conversion breaks off in the middle",
       {},
       [](MailWorld& w) { w.converter.breakage = standins::Breakage::MidBody; },
       "Error while sending mail: .*invoice\\.pdf.*transfer closed.*"},
      {"recipient rejected", [](Options& o) { o.reject_rcpt = {"buchhaltung@beispiel.ch"}; },
       [](MailWorld&) {}, "Error while sending mail: .*550.*"},
      {"no mail address",
       {},
       [](MailWorld& w) {
         json r = request({"acme/website"});
         r["MailTo"] = "";
         w.dir.Write("request.json", r.dump());
       },
       "Error while sending mail: .*no address"},
      {"wrong password", [](Options& o) { o.auth = "hourbook:other"; }, [](MailWorld&) {},
       "Error while sending mail: .*535.*"},
      {"certificate for another host", [](Options& o) { o.cert_name = "mail.example.ch"; },
       [](MailWorld&) {}, "Error while sending mail: .*certificate.*"},
  };
  for (const auto& c : cases) {
    MailWorld world(c.server);
    c.arrange(world);
    const Outcome outcome = world.create({"-email", "request.json"}, world.trusting);
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_PRED2(matches, outcome.out, logLine("ERROR", c.msg)) << c.name << ": " << outcome.out;
    EXPECT_TRUE(world.smtp.Events("message").empty()) << c.name;
  }
}

// The words of all pages, as pdftotext reads them.
std::string PdfText(const fs::path& pdf, const fs::path& dir) {
  std::string text;
  for (const auto& page : testing_support::ReadPages(pdf, dir)) text += page.text() + "\n";
  return text;
}

TEST(CreateTest, RequestWithoutDebtorIntoAFile) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  json r = request({"acme/website"});
  r["Debtor"] = nullptr;
  r["MailTo"] = "";
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const std::string text = PdfText(world.path("out.pdf"), world.dir.path());
  EXPECT_THAT(text, testing::HasSubstr("Muster Software GmbH"));
  EXPECT_THAT(text, testing::HasSubstr("Startseite überarbeiten"));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("Beispiel AG")));
}

TEST(CreateTest, BillsManyIssuesAcrossTwoRepositories) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  world.tracker.repos = standins::SampleIssues({"acme/website", "acme/api"}, 120, 600, ago(1h));
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

  const fs::path pdf = world.path("out.pdf");
  const auto pages = testing_support::ReadPages(pdf, world.dir.path());
  std::string text;
  int billPage = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    text += pages[p].text() + "\n";
    if (!pages[p].find("Zahlteil").empty()) billPage = static_cast<int>(p) + 1;
  }
  // Whether the text holds the word itself, not only a longer one that starts with it.
  const auto holds = [&text](const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const size_t end = at + word.size();
      if (end == text.size() || !(platform::IsAlnum(text[end]) || text[end] == '_')) return true;
    }
    return false;
  };
  for (int n = 1; n <= 60; ++n) {
    for (const char* prefix : {"WEB-", "API-"}) {
      const std::string shorthand = prefix + std::to_string(n);
      EXPECT_TRUE(holds(shorthand)) << shorthand;
    }
  }
  // The QR code of the payment part reads back the creditor's account and the amount.
  ASSERT_GT(billPage, 0) << "no payment part";
  const auto payload = testing_support::ScanQR(pdf, billPage, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page " << billPage;
  // 20 rounds of 1h 30min, 45min, 2h, 3h 15min, 20min and 1h at 120 CHF.
  EXPECT_THAT(*payload, testing::StartsWith("SPC\r\n0200\r\n1\r\nCH4431999123000889012\r\n"));
  EXPECT_THAT(*payload, testing::HasSubstr("\r\n21200.00\r\nCHF\r\n"));
  EXPECT_THAT(*payload, testing::HasSubstr("\r\nBeispiel AG\r\n"));
  EXPECT_THAT(*payload, testing::HasSubstr("\r\nQRR\r\n"));
}

}  // namespace
