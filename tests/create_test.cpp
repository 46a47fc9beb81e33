// The create command end to end: the built binary against a stand-in Gitea
// tracker and a stand-in Gotenberg on loopback.

#include <fmt/format.h>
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

// The plain text of the message. In the log line its quotes stand behind a backslash, so the cases
// pass it through logged first and then through literal, which makes a pattern of it.
constexpr const char* kNoConverter =
    "no PDF converter: set PDF_HOSTNAME (or \"hostname\" under \"pdf\") to a Gotenberg server, "
    "or install chromium";

// The INFO line after a delivery of the World's request: its invoice's
// reference, 1h, 30min and 2h 15min at 120 CHF, and where it went (a
// regular expression).
std::string Summary(const std::string& destination) {
  // The reference differs from run to run, so any digits, capitals and blanks will do. The
  // destination goes into the pattern as it is: callers have to escape its dots themselves, as in
  // "new\\.pdf".
  return logLine("INFO", "invoice [0-9A-Z ]+: 3 issues, 3\\.75 h, CHF 450\\.00, " + destination);
}

// The status tells which part of the set-up failed: 1 for the configuration, 2 for the tracker, 3
// for the converter. In each case one ERROR line is the whole of standard error, and nothing is
// converted or written.
TEST(CreateTest, SetUpFailuresEndWithTheirStatus) {
  struct Case {
    const char* name;
    // Runs before the program is started and may change both the World, such as its configuration
    // and its tracker, and the environment of the launch.
    std::function<void(World&, Launch&)> arrange;
    // False where the case puts its own config.json in place or wants none; writing World::config
    // afterwards would undo that arrangement.
    bool writeConfig;  // World::config into the file after arrange
    int status;
    std::string msg;  // a regular expression of the log line's message
  };
  const Case cases[] = {
      {"relative XDG_CONFIG_HOME", [](World&, Launch& l) { l.env["XDG_CONFIG_HOME"] = "config"; },
       true, 1,
       literal(R"(Unable to load config dir: XDG_CONFIG_HOME is a relative path (\"config\"): it )"
               "must be absolute")},
      {"neither XDG_CONFIG_HOME nor HOME",
       [](World&, Launch& l) {
         // HOME has to go too, because the program falls back to it when XDG_CONFIG_HOME is not
         // set.
         l.unset = {"XDG_CONFIG_HOME", "HOME"};
       },
       true, 1, "Unable to load config dir: neither XDG_CONFIG_HOME nor HOME is set"},
      {"empty configuration file",
       [](World& w, Launch&) { w.dir.Write("config/hourbook/config.json", ""); }, false, 1,
       "Unable to parse config: /.+/config/hourbook/config\\.json: EOF"},
      {"configuration file that does not parse",
       [](World& w, Launch&) {
         // The message gives line and column of the fault. In the second line two blanks, "pdf",
         // the colon, a blank, the brace, "hostname", another colon and a blank fill 22 columns,
         // so the "h" of http stands at 2:23.
         w.dir.Write("config/hourbook/config.json", "{\n  \"pdf\": {\"hostname\": http}\n}");
       },
       false, 1,
       "Unable to parse config: /.+/config/hourbook/config\\.json:2:23: invalid character 'h' "
       "looking for beginning of value"},
      {"configuration file is a folder",
       [](World& w, Launch&) { fs::create_directory(w.configDir() + "/config.json"); }, false, 1,
       "Unable to parse config: .+"},
      {"port written as a number",
       [](World& w, Launch&) { w.config["email"]["SMTP"]["Port"] = 465; }, true, 1,
       "Unable to parse config: .+"},
      {"nothing configured", [](World&, Launch&) {}, false, 2,
       R"(no tracker URL configured: set GITEA_URL or \\"url\\" under \\"gitea\\" in )"
       "/.+/config/hourbook/config\\.json"},
      {"wrong token", [](World& w, Launch&) { w.config["gitea"]["token"] = "wrong"; }, true, 2,
       "Unable connect to gitea: invalid username, password or token \\(401\\)"},
      {"tracker too old", [](World& w, Launch&) { w.tracker.version = "1.10.2"; }, true, 2,
       "Unable connect to gitea: gitea server at .+ is older than 1\\.11\\.0"},
      {"no conversion server and no browser",
       [](World& w, Launch& l) {
         // An empty hostname means no conversion server, which leaves a local browser as the only
         // way. PATH then names a place that offers none, so an installed one cannot make the case
         // pass.
         w.config["pdf"]["hostname"] = "";
         l.env["PATH"] = w.path("empty");
       },
       true, 3, literal(logged(kNoConverter))},
      {"empty conversion server in the environment, no browser",
       [](World& w, Launch& l) {
         // Here the configuration says nothing about conversion, and the variable is set but
         // empty: that has to count as no server, with the same message as before.
         w.config.erase("pdf");
         l.env["PDF_HOSTNAME"] = "";
         l.env["PATH"] = "";
       },
       true, 3, literal(logged(kNoConverter))},
      {"the configured browser is missing",
       [](World& w, Launch&) {
         // PATH is left alone on purpose: a browser named in the configuration but missing ends
         // the run, even if another one could be found on the PATH.
         w.config["pdf"] = {{"hostname", ""}, {"chromium", w.path("chromium")}};
       },
       true, 3,
       literal(logged("no PDF converter: PDF_CHROMIUM (or \"chromium\" under \"pdf\") names ")) +
           ".+" + literal("/chromium, which is not an executable file")},
      {"the browser in the environment is missing",
       [](World& w, Launch& l) {
         // The same rule for a browser named by the environment. Its path is fixed, so the whole
         // message can be compared without a wildcard.
         w.config["pdf"]["hostname"] = "";
         l.env["PDF_CHROMIUM"] = "/nonexistent/chromium";
       },
       true, 3,
       literal(logged("no PDF converter: PDF_CHROMIUM (or \"chromium\" under \"pdf\") names "
                      "/nonexistent/chromium, which is not an executable file"))},
  };
  for (const auto& c : cases) {
    // A World of its own for each case keeps one case's changed configuration, files and recorded
    // requests from reaching the next.
    World world;
    Launch launch;
    c.arrange(world, launch);
    const Outcome outcome = world.create({"-o", "out.pdf", "request.json"}, launch, c.writeConfig);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    // EXPECT_PRED2 prints both the log and the pattern when they do not match, which a plain
    // EXPECT_TRUE would not.
    EXPECT_PRED2(matches, outcome.err, logLine("ERROR", c.msg)) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << c.name;
    EXPECT_TRUE(world.converter.forms().empty()) << c.name;
  }
}

// Mailing needs a sender and an SMTP host: without them the run ends before
// the tracker is asked anything.
TEST(CreateTest, MailSettingsAreCheckedFirst) {
  struct Case {
    const char* name;
    // Edits the configuration before it is written; the rest of it stays valid, so only the
    // missing setting can end the run.
    std::function<void(json&)> change;
    std::string msg;
  };
  const Case cases[] = {
      {"no sender", [](json& c) { c["email"].erase("From"); },
       R"(no sender configured: set EMAIL_FROM or \\"From\\" under \\"email\\" in )"
       "/.+/config/hourbook/config\\.json"},
      {"no SMTP host", [](json& c) { c["email"]["SMTP"]["Host"] = ""; },
       R"(no SMTP host configured: set EMAIL_SMTP_HOST or \\"Host\\" under \\"SMTP\\" under )"
       R"(\\"email\\" in /.+/config/hourbook/config\.json)"},
  };
  for (const auto& c : cases) {
    World world;
    c.change(world.config);
    const Outcome outcome = world.create({"-email", "request.json"});
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_PRED2(matches, outcome.err, logLine("ERROR", c.msg)) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    // Proof of the order: a run that had asked the tracker even for its version would have left a
    // request here.
    EXPECT_TRUE(world.tracker.seen().empty()) << c.name;
  }
  // Without -email they are not needed.
  World world;
  // The whole email section is emptied, sender and host alike, and a run that writes a file still
  // succeeds.
  world.config["email"] = json::object();
  EXPECT_EQ(world.create({"-o", "out.pdf", "request.json"}).status, 0);
}

// Here the settings are accepted and the work itself fails, apart from one case that has two
// faults. Status 5 stands for a conversion that broke down on the way (503, no connection, a cut
// answer); the refused conversion, the tracker's 404 and the output errors end with 1.
TEST(CreateTest, FailuresAfterSetUpDeliverNothing) {
  struct Case {
    const char* name;
    std::function<void(World&)> arrange;
    // The words after "create", so a case can also choose its destination: a file, standard
    // output, a missing folder or a device.
    std::vector<std::string> words;
    int status;
    std::string err;  // a regular expression of standard error
    bool fileLeft;    // out.pdf exists afterwards
  };
  // The index counts from 0, so 1 means the second entry, "acme". This message reaches standard
  // error without the time and level of a log line, hence literal instead of logLine around it.
  const std::string badRepos =
      "could not get repos: cannot read body: repo with index 1 does not split into 2 parts\n";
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
         // Two faults at once: the request has a bad repository entry and no converter can be
         // found. Status 3 instead of 1 shows that the services are checked before the repository
         // entries.
         w.config["pdf"] = {{"hostname", ""}, {"chromium", w.path("missing")}};
       },
       {"request.json"},
       3,
       logLine("ERROR", "no PDF converter: .+"),
       false},
      {"unknown repository",
       [](World& w) {
         // This entry has the right form, so it passes the check of the list and fails only when
         // the tracker answers 404 for it.
         w.dir.Write("request.json", request({"acme/website", "acme/gone"}).dump());
       },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR",
               "Error while generating invoice: acme/gone: The target couldn't be found\\. "
               "\\(404\\)"),
       false},
      {"conversion answers 503",
       [](World& w) { w.converter.breakage = standins::Breakage::Status503; },
       {"-o", "out.pdf", "request.json"},
       5,
       retries() + logLine("ERROR",
                           "Error while generating invoice: request sending failed: "
                           "POST .+: gave up after 2 tries and .+: 503 Service "
                           "Unavailable; the wait .+"),
       false},
      {"conversion answers 503, to standard output",
       [](World& w) { w.converter.breakage = standins::Breakage::Status503; },
       {"request.json"},
       5,
       retries() + logLine("ERROR",
                           "Error while generating invoice: request sending failed: "
                           "POST .+: gave up after .+: 503 Service Unavailable.*"),
       false},
      {"conversion answers 400",
       [](World& w) { w.config["pdf"]["hostname"] = w.tracker.url(); },
       {"-o", "out.pdf", "request.json"},
       1,
       logLine("ERROR",
               "Error while generating invoice: resulting file could not be generated: 404.*"),
       false},
      {"conversion server gone",
       [](World& w) {
         // Nothing listens on this port, so the connection itself fails. That is tried again like
         // a 503, and the message counts the tries.
         w.config["pdf"]["hostname"] =
             "http://127.0.0.1:" + std::to_string(testing_support::ClosedLoopbackPort());
       },
       {"-o", "out.pdf", "request.json"},
       5,
       retries() + logLine("ERROR",
                           "Error while generating invoice: request sending failed: "
                           "POST .+: gave up after 2 tries .+"),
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
       5,
       retries() + logLine("ERROR",
                           "Error while generating invoice: request sending failed: "
                           "POST .+: gave up after .+: transfer closed .+"),
       false},
  };
  for (const auto& c : cases) {
    World world;
    // Set before arrange, so a case could still change it. The failures that are tried again would
    // otherwise run under the program's own limits.
    world.config["limits"] = quickLimits();
    c.arrange(world);
    const Outcome outcome = world.create(c.words);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_PRED2(matches, outcome.err, c.err) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    // A failed run must not leave an empty or half-written out.pdf behind. The cases that write
    // elsewhere are held to the same.
    EXPECT_EQ(fs::exists(world.path("out.pdf")), c.fileLeft) << c.name;
  }
}

// Payment data that the QR bill refuses ends the run like a failed
// generation: parties before the tracker lists any issue, the amount once
// the report is built; nothing is converted or written.
TEST(CreateTest, RefusesPaymentDataThatBreaksTheQRBillRules) {
  struct Case {
    const char* name;
    // Edits a request that is otherwise in order, so the one changed field has to be the reason
    // for the refusal.
    std::function<void(json&)> change;
    std::string msg;  // behind "Error while generating invoice: "
    // Tells the two moments of refusal apart. A name, a town or an IBAN can be judged from the
    // request alone; the amount exists only after the hours are known: 3.75 h at -120 give
    // -450.00.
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
    EXPECT_PRED2(matches, outcome.err,
                 logLine("ERROR", literal("Error while generating invoice: " + c.msg)))
        << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    const auto seen = world.tracker.seen();
    // Looking for "/issues" is necessary because the tracker is also asked for other things, such
    // as its version, before the parties are checked. An empty list of requests would be the wrong
    // demand.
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
  // An assertion and not an expectation, because pages[0] is read next and must exist.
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
  // One repository is enough here; the language, the tax and the terms come from the four fields
  // set next.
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
  // Labels from the invoice's head, its table, its terms and the payment slip, so a part left
  // untranslated would show up.
  for (const char* text :
       {"Facture", "Total hors TVA", "TVA 8.1", "Total TVA incluse", "CHE-123.456.788 TVA",
        "Conditions de paiement", "payable dans un délai de 30 jours", "Section paiement",
        "Récépissé", "Point de dépôt"}) {
    EXPECT_THAT(page, testing::HasSubstr(text));
  }
  // The German title must be gone, not merely accompanied by the French one.
  EXPECT_THAT(page, testing::Not(testing::HasSubstr("Rechnung")));
  const auto payload = testing_support::ScanQR(pdf, 1, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page 1";
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto lines = testing_support::PayloadLines(*payload);
  ASSERT_EQ(lines.size(), 32u) << *payload;
  // The amount is taken from the code and looked up on the page, so table and code have to agree
  // without the test repeating the sum.
  EXPECT_THAT(page, testing::HasSubstr(lines[18] + " CHF")) << "the billed total in the table";
  const auto information = testing_support::ReadBillInformation(lines[31]);
  ASSERT_TRUE(information) << lines[31];
  using Tags = std::vector<std::pair<std::string, std::string>>;
  // Five entries are needed before the second one is read for its date.
  ASSERT_EQ(information->size(), 5u) << lines[31];
  // The date depends on the day of the run, so it is taken from the result itself and only its
  // form is checked: six digits.
  const std::string date = (*information)[1].second;  // the invoice date, YYMMDD
  EXPECT_TRUE(date.size() == 6 && std::ranges::all_of(date, ::isdigit)) << date;
  EXPECT_EQ(
      *information,
      (Tags{{"10", lines[28]}, {"11", date}, {"30", "123456788"}, {"32", "8.1"}, {"40", "0:30"}}));
}

// What the questionnaire accepts, create accepts: a country and an IBAN in
// lower case and odd spacing go into the QR code upper-cased and compact,
// house numbers may be empty.
TEST(CreateTest, TakesTheRequestTheQuestionnaireWrote) {
  World world;
  // The input answers the questions in their order, one line each; ";" ends the list of
  // repositories and an empty line leaves an answer out. A new question in the dialogue shifts the
  // lines after it, so this text has to change along.
  Launch answers{.argv = {kBinary, "request", "asked.json"},
                 .input =
                     "acme/website\nacme/api\n;\nMuster GmbH\nAnna Muster\nch\nZürich\n8001\n"
                     "Bahnhofstrasse\n\nch4431999123 0008 8901 2\n"
                     "\nBeispiel AG\nBen Kunde\nli\nVaduz\n9490\nStädtle\n\n\n"
                     "1h 30min\n120,50\n",
                 .env = {},
                 .unset = {},
                 .cwd = world.dir.path()};
  // Has to succeed before the create run, which reads the asked.json written here.
  ASSERT_EQ(testing_support::RunProcess(answers).status, 0);
  world.converter.pdf.reset();  // printed by Chromium
  const Outcome outcome = world.create({"-o", "out.pdf", "asked.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const auto payload = testing_support::ScanQR(world.path("out.pdf"), 1, world.dir.path());
  ASSERT_TRUE(payload) << "no QR code on page 1";
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto lines = testing_support::PayloadLines(*payload);
  ASSERT_EQ(lines.size(), 31u);
  // Typed as "ch4431999123 0008 8901 2": the code carries it in capitals and without blanks.
  EXPECT_EQ(lines[3], "CH4431999123000889012");
  EXPECT_EQ(lines[10], "CH");
  EXPECT_EQ(lines[26], "LI");
}

TEST(CreateTest, StandardOutputFailuresAreFatal) {
  const std::string fatal = fatalLine("Error while writing to standard output: .+");
  {
    World world;
    // Writing to /dev/full fails as on a full disk, after tracker and conversion have done their
    // work.
    const Outcome full = world.create({"request.json"}, stdoutTo("/dev/full"));
    EXPECT_EQ(full.status, 1);
    EXPECT_PRED2(matches, full.err, fatal);
  }
  {
    // Nothing goes out before the whole PDF is in.
    World world;
    world.config["limits"] = quickLimits();
    // The converter stops in the middle of the PDF. Bytes passed on as they came in would already
    // be on standard output, so the empty out below shows that the program collects the whole file
    // first.
    world.converter.breakage = standins::Breakage::MidBody;
    const Outcome cut = world.create({"request.json"});
    EXPECT_EQ(cut.status, 5);
    EXPECT_PRED2(matches, cut.err,
                 retries() + logLine("ERROR", "Error while generating invoice: .+"));
    EXPECT_EQ(cut.out, "");
  }
  {
    World world;
    Launch pipe;
    // The create command is handed to bash as "$@". head takes one byte and closes the pipe, so
    // the program's writing fails. PIPESTATUS[0] is the program's own status and not head's, and
    // it goes to standard error, where the test can read it.
    pipe.argv = {"bash", "-c", R"("$@" | head -c 1 >/dev/null; echo "status ${PIPESTATUS[0]}" >&2)",
                 "bash"};
    const Outcome closed = world.create({"request.json"}, pipe);
    // Status 1 after the fatal line means that the program noticed the error and ended itself;
    // killed by SIGPIPE it would have shown 141 and no message.
    EXPECT_PRED2(matches, closed.err, fatal + "status 1\n");
  }
}

TEST(CreateTest, RefusesToWriteThePdfOntoATerminal) {
  World world;
  const Outcome outcome = world.create({"request.json"}, onTerminal());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // The refusal explains itself and names a way out, the -o option with an example file.
  EXPECT_THAT(outcome.err, testing::HasSubstr("not written to a terminal"));
  EXPECT_THAT(outcome.err, testing::HasSubstr("-o invoice.pdf"));
  // Refused at the start: whoever forgot the -o does not wait for tracker and conversion first.
  EXPECT_TRUE(world.tracker.seen().empty());
  // A file still works from a terminal.
  EXPECT_EQ(world.create({"-o", "out.pdf", "request.json"}, onTerminal()).status, 0);
  EXPECT_EQ(ReadFile(world.path("out.pdf")), *world.converter.pdf);
}

TEST(CreateTest, RefusesToWriteThePdfOverTheRequest) {
  World world;
  const std::string before = ReadFile(world.path("request.json"));
  // The same file under two spellings. Comparing the two arguments as text would let this pass and
  // overwrite the request.
  const Outcome outcome = world.create({"-o", "./request.json", "request.json"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, testing::HasSubstr("is the request file"));
  EXPECT_TRUE(world.tracker.seen().empty());
  // The content is compared as well, since a file opened for writing and then refused would be
  // left empty.
  EXPECT_EQ(ReadFile(world.path("request.json")), before);
}

TEST(CreateTest, StandardOutputCarriesTheConvertersBytesAlone) {
  World world;
  const Outcome outcome = world.create({"request.json"});
  EXPECT_EQ(outcome.status, 0) << outcome.out.substr(0, 300) << outcome.err;
  // Compared inside EXPECT_TRUE so that a failure reports the size instead of printing two binary
  // files.
  EXPECT_TRUE(outcome.out == *world.converter.pdf) << outcome.out.size() << " bytes";
  EXPECT_PRED2(matches, outcome.err, Summary("written to standard output"));
  ASSERT_EQ(world.converter.forms().size(), 1u);
}

TEST(CreateTest, WritesTheOutputFile) {
  World world;
  // The started program inherits the mask, which makes the mode of a new file predictable whatever
  // the caller's mask is: 0666 without 022 is 0644. The old mask is put back right after the run.
  const mode_t previous = ::umask(022);
  const Outcome fresh = world.create({"-o", "new.pdf", "request.json"});
  ::umask(previous);
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out, "");
  EXPECT_PRED2(matches, fresh.err, Summary("written to new\\.pdf"));
  EXPECT_TRUE(ReadFile(world.path("new.pdf")) == *world.converter.pdf);
  struct stat info {};
  ASSERT_EQ(::stat(world.path("new.pdf").c_str(), &info), 0);
  // The mask 07777 drops the file type from st_mode and keeps the permission and special bits.
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // An existing, longer file is truncated and keeps its mode.
  const std::string old = world.dir.Write("old.pdf", std::string(500'000, 'x'));
  // Mode 0600 differs from the 0644 of a new file, so a program that replaced the file instead of
  // rewriting it would be noticed.
  ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
  // Also covers the spelling with "=" between option and value.
  const Outcome existing = world.create({"-o=old.pdf", "request.json"});
  EXPECT_EQ(existing.status, 0);
  // The old file held 500,000 bytes; without truncation the rest of them would follow the PDF and
  // break the equality.
  EXPECT_TRUE(ReadFile(old) == *world.converter.pdf);
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(CreateTest, NothingToBillCreatesNoFile) {
  World world;
  json r = request({"acme/website", "acme/api"});
  // The threshold counts nanoseconds: 3,600,000,000,000 are one hour, times 100 gives 100 hours,
  // far above the 3.75 h of the three issues together.
  r["DurationThreshold"] = 3'600'000'000'000 * 100;
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  // Nothing to bill is an ordinary result with status 0 and an INFO line, not a failure.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_PRED2(matches, outcome.err, logLine("INFO", "no suitable issues to be billed"));
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(world.path("out.pdf")));
  EXPECT_EQ(world.converter.forms().size(), 1u);  // the empty invoice is still converted
}

TEST(CreateTest, LogTimeIsLocalWithItsOffset) {
  struct Case {
    const char* tz;
    std::string zone;
  };
  // In TZ strings of this form the sign is reversed: "IST-5:30" lies east of UTC and is logged as
  // +05:30. UTC is written as Z, and Zurich may show +01:00 or +02:00 depending on the season in
  // which the test runs.
  for (const Case& c :
       {Case{"UTC0", "Z"}, Case{"IST-5:30", "\\+05:30"}, Case{"Europe/Zurich", "\\+0[12]:00"}}) {
    World world;
    // The lack of a converter is a quick way to a log line with a known message; the test is about
    // the time in front of it.
    world.config["pdf"]["hostname"] = "";
    Launch launch;
    launch.env["TZ"] = c.tz;
    launch.env["PATH"] = "";
    const Outcome outcome = world.create({"request.json"}, launch);
    EXPECT_PRED2(matches, outcome.err,
                 "time=[-0-9]{10}T[:0-9]{8}\\.[0-9]{3}" + c.zone + " level=ERROR msg=\"" +
                     literal(logged(kNoConverter)) + "\"\n")
        << c.tz;
  }
}

// The attachment of a mail as the SMTP stand-in received it: its part's
// header lines and its decoded bytes.
struct Attached {
  std::string headers;
  std::optional<std::string> bytes;
};

// Finds the attachment in the raw message by its Content-Disposition line, without parsing the
// mail as a whole. Without such a line the result is empty and bytes holds no value.
Attached Attachment(const std::string& data) {
  const auto disposition = data.find("Content-Disposition: attachment;");
  if (disposition == std::string::npos) return {};
  // An empty line ends the part's headers. The returned headers begin at Content-Disposition, so a
  // Content-Type is seen only if it comes after that line.
  const auto body = data.find("\r\n\r\n", disposition);
  // The line break and two hyphens begin the boundary that closes the part; hyphens do not occur
  // in the base64 text itself.
  const auto end = data.find("\r\n--", body);
  std::string base64 = data.substr(body + 4, end - body - 4);
  // Mail folds base64 into lines, so the breaks are taken out before decoding.
  std::erase(base64, '\r');
  std::erase(base64, '\n');
  return {data.substr(disposition, body - disposition), platform::DecodeBase64(base64)};
}

TEST(CreateTest, MailsTheInvoiceAndNothingElse) {
  MailWorld world;
  // Both destinations are given, and -email wins: the invoice is mailed and out.pdf, checked
  // below, is not written.
  const Outcome outcome = world.create({"-email", "-o", "out.pdf", "request.json"}, world.trusting);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_PRED2(matches, outcome.err, Summary("mailed to buchhaltung@beispiel\\.ch"));
  EXPECT_FALSE(fs::exists(world.path("out.pdf")));

  const auto auths = world.smtp.Events("auth");
  // Exactly one login and, further down, exactly one message: a second delivery would bill the
  // customer twice.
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
  // Missing when there was no attachment or its base64 did not decode; the next line reads the
  // value.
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
    // A new mail server for each language, so the single message counted below belongs to this
    // run.
    MailWorld world;
    json r = request({"acme/website"});
    // The key is in lower case here, while the French invoice above writes "Language": both
    // spellings have to work.
    if (c.language != nullptr) r["language"] = c.language;
    world.dir.Write("request.json", r.dump());
    const Outcome outcome = world.create({"-email", "request.json"}, world.trusting);
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    const auto messages = world.smtp.Events("message");
    ASSERT_EQ(messages.size(), 1u);
    // The line breaks around the subject pin it down as a complete header line. The value is
    // turned from JSON into a string first, because HasSubstr works on strings.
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
    // Changes the mail server's options when the MailWorld is built. The cases with {} leave this
    // function empty and take the server as it is.
    std::function<void(Options&)> server;
    std::function<void(MailWorld&)> arrange;
    std::string msg;
    // Mailing errors end with 1, the default; only the broken conversion gives its own 5, as it
    // does without mail.
    int status = 1;
  };
  const Case cases[] = {
      {"conversion breaks off in the middle",
       {},
       [](MailWorld& w) { w.converter.breakage = standins::Breakage::MidBody; },
       "Error while generating invoice: request sending failed: .*transfer closed.*",
       5},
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
    world.config["limits"] = quickLimits();
    c.arrange(world);
    const Outcome outcome = world.create({"-email", "request.json"}, world.trusting);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_PRED2(matches, outcome.err, retries() + logLine("ERROR", c.msg))
        << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.name;
    // Several cases get as far as talking to the mail server, and even then no message may have
    // been accepted.
    EXPECT_TRUE(world.smtp.Events("message").empty()) << c.name;
  }
}

// The words of all pages, as pdftotext reads them.
std::string PdfText(const fs::path& pdf, const fs::path& dir) {
  std::string text;
  // The line break after each page keeps its last word from joining the first word of the next
  // page.
  for (const auto& page : testing_support::ReadPages(pdf, dir)) text += page.text() + "\n";
  return text;
}

TEST(CreateTest, RequestWithoutDebtorIntoAFile) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  json r = request({"acme/website"});
  // A null debtor stands for an invoice without a named recipient. No mail address is needed
  // either, since the result goes into a file.
  r["Debtor"] = nullptr;
  r["MailTo"] = "";
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  const std::string text = PdfText(world.path("out.pdf"), world.dir.path());
  EXPECT_THAT(text, testing::HasSubstr("Muster Software GmbH"));
  EXPECT_THAT(text, testing::HasSubstr("Startseite überarbeiten"));
  // The World's usual debtor must not slip in where the request names none.
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("Beispiel AG")));
}

TEST(CreateTest, BillsManyIssuesAcrossTwoRepositories) {
  World world;
  world.converter.pdf.reset();  // printed by Chromium
  // 120 issues in two repositories give numbers 1 to 60 in each, as the loop below expects, and
  // are meant to fill more than one page.
  world.tracker.repos = standins::SampleIssues({"acme/website", "acme/api"}, 120, 600, ago(1h));
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;

  const fs::path pdf = world.path("out.pdf");
  const auto pages = testing_support::ReadPages(pdf, world.dir.path());
  std::string text;
  int billPage = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    text += pages[p].text() + "\n";
    // Scanning counts pages from 1, so the index is raised by one; 0 is left to mean that no page
    // holds the payment part.
    if (!pages[p].find("Zahlteil").empty()) billPage = static_cast<int>(p) + 1;
  }
  // Whether the text holds the word itself, not only a longer one that starts with it.
  const auto holds = [&text](const std::string& word) {
    // Tries each occurrence in turn, moving on by one character: "WEB-1" is also found at the
    // start of "WEB-10", where a digit follows, and that one does not count. Without this check a
    // missing issue 1 would go unnoticed.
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
  // One round of the six durations costs 180, 90, 240, 390, 40 and 120, together 1060 CHF; 20
  // rounds make 21200.00. The code carries the amount without the blanks that the slip shows.
  EXPECT_THAT(*payload, testing::HasSubstr("\r\n21200.00\r\nCHF\r\n"));
  EXPECT_THAT(*payload, testing::HasSubstr("\r\nBeispiel AG\r\n"));
  EXPECT_THAT(*payload, testing::HasSubstr("\r\nQRR\r\n"));
}

// The preview table of the World's request (its first line, the billing
// window, aside).
const std::string kPreviewRows =
    "\n"
    "repository    issue  title                    duration      amount\n"
    "acme/website  WEB-1  Startseite überarbeiten    1.00 h      120.00\n"
    "acme/website  WEB-2  Kontaktformular            0.50 h       60.00\n"
    "acme/api      API-7  Export als CSV             2.25 h      270.00\n"
    "total                3 issues                   3.75 h  CHF 450.00\n";
// A pattern, since the window moves with the clock, while kPreviewRows is plain text and needs
// literal before the two are joined.
const std::string kWindowLine =
    "billing window: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2} to "
    "[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}\n";

// -n asks the tracker and prices, prints the table, and converts, writes and
// sends nothing; it needs no conversion server and may go to a terminal.
TEST(CreateTest, DryRunPrintsTheTableAndDeliversNothing) {
  for (const std::string option : {"-n", "-dry-run"}) {
    World world;
    // The run still succeeds without a conversion server, because nothing is going to be
    // converted.
    world.config["pdf"]["hostname"] = "";
    const Outcome outcome = world.create({option, "request.json"}, onTerminal());
    EXPECT_EQ(outcome.status, 0) << option << ": " << outcome.err;
    // The terminal writes each line end as CR LF.
    std::string out = outcome.out;
    // After the erase the position points at the line feed, so the search goes on from there
    // without skipping anything.
    for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) {
      out.erase(at, 1);
    }
    EXPECT_PRED2(matches, out, kWindowLine + literal(kPreviewRows)) << option;
    // The table is the whole result: no summary line follows as it does after a delivery.
    EXPECT_EQ(outcome.err, "") << option;
    EXPECT_TRUE(world.converter.forms().empty()) << option;
  }
  // Nothing to bill is an empty table.
  World world;
  json r = request({"acme/website"});
  // The same 100 hours as above, so no issue reaches the threshold. The expected table then shows
  // narrower columns, since their widths follow the content, and a total of 0 issues.
  r["DurationThreshold"] = 3'600'000'000'000 * 100;
  world.dir.Write("request.json", r.dump());
  const Outcome empty = world.create({"-n", "request.json"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_PRED2(matches, empty.out,
               kWindowLine + literal("\nrepository  issue  title     duration    amount\n"
                                     "total              0 issues    0.00 h  CHF 0.00\n"));
}

// The document as the converter would have received it, the parts that
// change from run to run (the fresh reference, its QR image, the time, the
// payment part's class name) put aside.
std::string Comparable(std::string html) {
  // The class name is the letter c followed by the five groups of a UUID. A fixed word takes its
  // place in both documents, so a missing one would still be a difference.
  RE2::GlobalReplace(&html, R"(c[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})",
                     "CLASS");
  RE2::GlobalReplace(&html, R"(data:image/png;base64,[A-Za-z0-9+/=]+)", "QR");
  // Two digits and five groups of five: the 27 digits of a reference as they are printed.
  RE2::GlobalReplace(&html, R"([0-9]{2}( [0-9]{5}){5})", "REFERENCE");
  // The time is optional in the pattern, so dates alone and dates with a time are replaced alike.
  RE2::GlobalReplace(&html, R"([0-9]{2}\.[0-9]{2}\.[0-9]{4}( [0-9]{2}:[0-9]{2})?)", "DATE");
  return html;
}

TEST(CreateTest, HtmlWritesTheDocumentTheConverterWouldReceive) {
  World world;
  ASSERT_EQ(world.create({"-o", "out.pdf", "request.json"}).status, 0);
  const auto forms = world.converter.forms();
  ASSERT_EQ(forms.size(), 1u);
  // The first part of the form sent for conversion is the HTML document itself; it is kept for the
  // comparison with the file.
  const std::string converted = forms[0].front().content;

  world.config["pdf"]["hostname"] = "";  // not needed
  const Outcome outcome = world.create({"-html", "invoice.html", "request.json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_PRED2(matches, outcome.err, Summary("its HTML document written to invoice\\.html"));
  const std::string html = ReadFile(world.path("invoice.html"));
  EXPECT_THAT(html, testing::StartsWith("<!doctype html>"));
  EXPECT_TRUE(Comparable(html) == Comparable(converted));
  // Still the one form of the first run: -html has converted nothing.
  EXPECT_EQ(world.converter.forms().size(), 1u);
  // Only the document is left in the folder: no temporary file.
  for (const auto& entry : fs::directory_iterator(world.dir.path())) {
    EXPECT_THAT(entry.path().filename().string(), testing::Not(testing::HasSubstr(".tmp")));
  }

  // A folder that does not exist, or the request file, before anything is fetched.
  const size_t asked = world.tracker.seen().size();
  const Outcome missing = world.create({"-html", "missing/x.html", "request.json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_PRED2(matches, missing.err,
               fatalLine("the folder missing of missing/x\\.html does not exist"));
  EXPECT_EQ(missing.out, "");
  const Outcome over = world.create({"-html", "./request.json", "request.json"});
  EXPECT_EQ(over.status, 1);
  EXPECT_THAT(over.err, testing::HasSubstr("is the request file"));
  EXPECT_EQ(world.tracker.seen().size(), asked);

  // Nothing to bill writes no file.
  json r = request({"acme/website"});
  r["DurationThreshold"] = 3'600'000'000'000 * 100;
  world.dir.Write("request.json", r.dump());
  const Outcome none = world.create({"-html", "none.html", "request.json"});
  EXPECT_EQ(none.status, 0);
  EXPECT_PRED2(matches, none.err, logLine("INFO", "no suitable issues to be billed"));
  EXPECT_FALSE(fs::exists(world.path("none.html")));
}

// -month bills a calendar month of the local clock, here the one before the
// run in UTC: from its first day 00:00 up to the next month's.
TEST(CreateTest, MonthBillsACalendarMonth) {
  // The test works out the month in UTC and starts the program with TZ set to UTC0, so both have
  // the same calendar.
  const platform::Time now = platform::InUTC(platform::Now());
  const platform::CivilTime today = platform::Civil(now);
  // In January the month before is December of the previous year: a run in 2027-01 bills 2026-12.
  const int64_t year = today.month == 1 ? today.year - 1 : today.year;
  const int month = today.month == 1 ? 12 : today.month - 1;
  // Midnight UTC of a day, shifted.
  const auto at = [](int64_t y, int m, int d, std::chrono::seconds shift = 0s) {
    // With a shift of -1s the first of a month becomes 23:59:59 on the last day of the month
    // before.
    const platform::Time midnight = platform::FromCivil({y, m, d, 0, 0, 0, 0}, 0s);
    return platform::FormatRFC3339({midnight.instant + shift, 0s});
  };
  const auto issue = [](int64_t number, std::string title, std::string closed) {
    // The issue is built as closed just now, and its time is then replaced by the given one, which
    // decides about the window.
    standins::TrackerIssue i = closedIssue(number, std::move(title), "1h", 0h);
    i.updated = std::move(closed);
    return i;
  };
  World world;
  // Two issues on each side of the borders: the first moment and the last second of the month are
  // billed, the second before it and the first moment of the next month are not. The start belongs
  // to the window, its end does not.
  world.tracker.repos = {{"acme/website",
                          {issue(1, "Erster Tag", at(year, month, 1)),
                           issue(2, "Letzte Sekunde", at(today.year, today.month, 1, -1s)),
                           issue(3, "Davor", at(year, month, 1, -1s)),
                           issue(4, "Diesen Monat", at(today.year, today.month, 1))}}};
  world.dir.Write("request.json", request({"acme/website"}).dump());
  Launch utc;
  utc.env["TZ"] = "UTC0";
  const std::string name = fmt::format("{:04}-{:02}", year, month);
  const Outcome outcome = world.create({"-n", "-month", name, "request.json"}, utc);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            fmt::format("billing window: 01.{:02}.{:04} 00:00 to 01.{:02}.{:04} 00:00\n", month,
                        year, today.month, today.year) +
                "\n"
                "repository    issue  title           duration      amount\n"
                "acme/website  WEB-1  Erster Tag        1.00 h      120.00\n"
                "acme/website  WEB-2  Letzte Sekunde    1.00 h      120.00\n"
                "total                2 issues          2.00 h  CHF 240.00\n");
  // The tracker is asked from the month's first day, up to the run.
  const auto seen = world.tracker.seen();
  ASSERT_FALSE(seen.empty());
  // The colons of the time are percent-encoded in the query. The issue of the current month was
  // closed before the run, so the program itself has to leave it out.
  EXPECT_THAT(seen.back().line,
              testing::HasSubstr(fmt::format("since={:04}-{:02}-01T00%3A00%3A00Z", year, month)));
}

// The document's service period is the window's first and last day: the
// calendar month of -month, the month up to today without it.
TEST(CreateTest, ServicePeriodOfTheWindow) {
  const platform::Time now = platform::InUTC(platform::Now());
  const platform::CivilTime today = platform::Civil(now);
  const int64_t year = today.month == 1 ? today.year - 1 : today.year;
  const int month = today.month == 1 ? 12 : today.month - 1;
  // The calendar supplies the length of the month, 28 to 31 days with leap years, so the expected
  // period is right in any month.
  const auto lastDay = static_cast<unsigned>(std::chrono::year_month_day_last{
      std::chrono::year{static_cast<int>(year)},
      std::chrono::month_day_last{std::chrono::month{
          static_cast<unsigned>(month)}}}.day());
  World world;
  Launch utc;
  utc.env["TZ"] = "UTC0";
  const std::string name = fmt::format("{:04}-{:02}", year, month);
  const Outcome outcome =
      world.create({"-month", name, "-html", "month.html", "request.json"}, utc);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(ReadFile(world.path("month.html")),
              testing::HasSubstr(fmt::format(
                  "<b>Leistungszeitraum:</b> <span style=\"white-space: nowrap\">01.{:02}.{:04} "
                  "– {:02}.{:02}.{:04}</span>",
                  month, year, lastDay, month, year)));
  const Outcome open = world.create({"-html", "open.html", "request.json"}, utc);
  ASSERT_EQ(open.status, 0) << open.err;
  // Without -month the period ends today. Only the end is checked here, so the text searched for
  // begins at the dash.
  EXPECT_THAT(ReadFile(world.path("open.html")),
              testing::HasSubstr(
                  fmt::format("– {:02}.{:02}.{:04}</span>", today.day, today.month, today.year)));
}

// -n shows the VAT and the total including it below the net total.
TEST(CreateTest, DryRunWithVat) {
  World world;
  json r = request({"acme/website", "acme/api"});
  r["VatRate"] = 8.1;
  r["VatNumber"] = "CHE-123.456.788 MWST";
  world.dir.Write("request.json", r.dump());
  const Outcome outcome = world.create({"-n", "request.json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // "(?s)" lets the dot match line breaks, so the pattern skips the window and the rows and
  // compares the last three lines. 8.1 percent of 450.00 are 36.45, together 486.45.
  EXPECT_PRED2(matches, outcome.out,
               "(?s).*\n"
               "total                3 issues                   3\\.75 h  CHF 450\\.00\n"
               "                     VAT 8\\.1%                            CHF 36\\.45\n"
               "                     total incl\\. VAT                    CHF 486\\.45\n");
}

// While standard error is a terminal, one status line is rewritten in place
// and cleared at the end; in a pipe there is none.
TEST(CreateTest, ProgressOnlyOnATerminal) {
  World world;
  Launch terminal;
  // Only standard error is a terminal here; the progress depends on that stream and not on
  // standard output.
  terminal.stderr_terminal = true;
  const Outcome shown = world.create({"-o", "out.pdf", "request.json"}, terminal);
  EXPECT_EQ(shown.status, 0) << shown.err;
  // Back to the start of the line, then the escape sequence that erases up to its end. Each status
  // text has to follow it directly, or remains of a longer one before would stay visible.
  const std::string clear = "\r\x1b[K";
  for (const std::string status : {"acme/website: listing issues…", "acme/website: 3 issues…",
                                   "acme/api: 1 issue…", "converting ", "writing out.pdf…"}) {
    EXPECT_THAT(shown.err, testing::HasSubstr(clear + status)) << status;
  }
  EXPECT_THAT(shown.err, testing::HasSubstr(" at " + world.converter.url() + "…"));
  // Cleared before the summary, which begins a line of its own.
  EXPECT_THAT(shown.err, testing::HasSubstr("writing out.pdf…" + clear + "time="));
  // The terminal writes the line end as CR LF, and nothing may come after the summary.
  EXPECT_THAT(shown.err, testing::EndsWith("CHF 450.00, written to out.pdf\"\r\n"));

  const Outcome piped = world.create({"-o", "out.pdf", "request.json"});
  EXPECT_EQ(piped.status, 0);
  // The pattern has to cover the whole of standard error, so neither a status text nor an erase
  // sequence can have gone into the pipe.
  EXPECT_PRED2(matches, piped.err, Summary("written to out\\.pdf"));
}

}  // namespace
