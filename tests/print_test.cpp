// The create command printing with a local headless Chromium, end to end: the
// built binary against the stand-in tracker, without a conversion server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ascii.hpp"
#include "platform/base64.hpp"
#include "tests/support/create_world.hpp"
#include "tests/support/payload.hpp"
#include "tests/support/pdf.hpp"

namespace {

using namespace create_world;
using testing_support::Page;
using testing_support::ReadFile;

// A World without a conversion server: the browser on PATH prints.
struct LocalWorld : World {
  LocalWorld() {
    config["pdf"]["hostname"] = "";
    converter.pdf.reset();  // should the stand-in be asked after all: printed, not fixed bytes
  }

  // A program named chromium in a folder of its own, put before the PATH.
  Launch withBrowser(const std::string& script) {
    const std::string bin = path("bin");
    fs::create_directories(bin);
    const std::string program = dir.Write("bin/chromium", script);
    EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
    Launch launch;
    const char* path = std::getenv("PATH");
    launch.env["PATH"] = bin + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    launch.env["RECORD"] = dir.path();
    return launch;
  }
};

bool Digits(const std::string& text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Two printings of the same request lay out alike: the same pages, and every
// word with the same text in the same place. Only the reference, drawn fresh
// for each invoice, may differ, in its digits.
void ExpectSameLayout(const std::vector<Page>& local, const std::vector<Page>& remote) {
  ASSERT_EQ(local.size(), remote.size());
  for (size_t p = 0; p < local.size(); ++p) {
    const Page& a = local[p];
    const Page& b = remote[p];
    EXPECT_NEAR(a.width, b.width, 0.01) << "page " << p + 1;
    EXPECT_NEAR(a.height, b.height, 0.01) << "page " << p + 1;
    ASSERT_EQ(a.words.size(), b.words.size()) << "page " << p + 1 << ":\n"
                                              << a.text() << "\n"
                                              << b.text();
    for (size_t w = 0; w < a.words.size(); ++w) {
      const auto& x = a.words[w];
      const auto& y = b.words[w];
      const bool same = x.text == y.text || (Digits(x.text) && x.text.size() == y.text.size());
      EXPECT_TRUE(same) << "page " << p + 1 << ": \"" << x.text << "\" / \"" << y.text << "\"";
      const double shift = std::max({std::abs(x.xMin - y.xMin), std::abs(x.yMin - y.yMin),
                                     std::abs(x.xMax - y.xMax), std::abs(x.yMax - y.yMax)});
      EXPECT_LT(shift, 0.5) << "page " << p + 1 << ": \"" << x.text << "\" moved by " << shift;
    }
  }
}

TEST(PrintTest, LaysOutTheInvoiceAsTheConversionServerDoes) {
  LocalWorld world;
  // The browser named by PDF_CHROMIUM: the one on the PATH, behind a note of its process group.
  const std::string browser =
      world.dir.Write("browser", "#!/bin/sh\necho $$ > \"$RECORD/group\"\nexec chromium \"$@\"\n");
  ASSERT_EQ(::chmod(browser.c_str(), 0755), 0);
  Launch launch;
  launch.env = {{"PDF_CHROMIUM", browser}, {"RECORD", world.dir.path()}};
  const Outcome local = world.create({"-o", "local.pdf", "request.json"}, launch);
  ASSERT_EQ(local.status, 0) << local.out << local.err;
  EXPECT_EQ(local.out, "");
  EXPECT_PRED2(matches, local.err,
               logLine("INFO", "invoice [0-9A-Z ]+: .+, written to local\\.pdf"));
  EXPECT_TRUE(world.converter.forms().empty()) << "the conversion server was asked";
  const std::string group = ReadFile(world.path("group"));
  ASSERT_FALSE(group.empty());
  EXPECT_THAT(testing_support::LiveProcessesInGroup(std::stoi(group)), testing::IsEmpty());

  world.config["pdf"]["hostname"] = world.converter.url();
  const Outcome remote = world.create({"-o", "remote.pdf", "request.json"});
  ASSERT_EQ(remote.status, 0) << remote.out << remote.err;
  ASSERT_EQ(world.converter.forms().size(), 1u);

  const std::string scratch = world.path("scratch");
  fs::create_directories(scratch);
  const auto localPages = testing_support::ReadPages(world.path("local.pdf"), scratch);
  const auto remotePages = testing_support::ReadPages(world.path("remote.pdf"), scratch);
  ASSERT_FALSE(localPages.empty());
  EXPECT_NEAR(localPages[0].width, 595.3, 0.5);  // A4 in points
  EXPECT_NEAR(localPages[0].height, 841.9, 0.5);
  EXPECT_THAT(localPages[0].text(), testing::HasSubstr("Zahlteil"));
  ExpectSameLayout(localPages, remotePages);

  // The payment part's QR code reads the same but for the reference.
  const auto localQR = testing_support::ScanQR(world.path("local.pdf"), 1, scratch);
  const auto remoteQR = testing_support::ScanQR(world.path("remote.pdf"), 1, scratch);
  ASSERT_TRUE(localQR && remoteQR);
  EXPECT_THAT(testing_support::PayloadFaults(*localQR), testing::IsEmpty()) << *localQR;
  auto a = testing_support::PayloadLines(*localQR);
  auto b = testing_support::PayloadLines(*remoteQR);
  ASSERT_EQ(a.size(), 31u);
  ASSERT_EQ(b.size(), 31u);
  EXPECT_EQ(a[27], "QRR");
  a[28] = b[28] = "";  // the reference
  EXPECT_EQ(a, b);
}

// A description may show an image from anywhere; printing must not fetch it.
// The stand-in conversion server, which loads the page as a browser does,
// shows that the image would be asked for.
TEST(PrintTest, LoadsNothingFromTheNetwork) {
  httplib::Server images;
  std::mutex mutex;
  std::vector<std::string> asked;
  images.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    const std::lock_guard lock(mutex);
    asked.push_back(req.path);
    res.status = 404;
  });
  const testing_support::LoopbackServer serving(images);
  const auto askedFor = [&] {
    const std::lock_guard lock(mutex);
    return asked;
  };

  LocalWorld world;
  auto issue = closedIssue(1, "Logo einbauen", "1h", 2h);
  issue.body +=
      "\n![Logo](" + serving.url() + "/markdown.png)\n\n<img src=\"" + serving.url() +
      "/html.png\" alt=\"Logo\">\n\n<img src=\"http://localhost:" + std::to_string(serving.port()) +
      "/by-name.png\">\n";
  world.tracker.repos = {{"acme/website", {issue}}, {"acme/api", {}}};

  const Outcome local = world.create({"request.json"}, stdoutTo(world.path("local.pdf")));
  ASSERT_EQ(local.status, 0) << local.out << local.err;
  EXPECT_THAT(ReadFile(world.path("local.pdf")), testing::StartsWith("%PDF-"));
  EXPECT_THAT(askedFor(), testing::IsEmpty());

  world.config["pdf"]["hostname"] = world.converter.url();
  const Outcome remote = world.create({"-o", "remote.pdf", "request.json"});
  ASSERT_EQ(remote.status, 0) << remote.out << remote.err;
  EXPECT_THAT(askedFor(), testing::Contains("/markdown.png"));
}

TEST(PrintTest, MailsTheLocallyPrintedInvoice) {
  MailWorld world;
  world.config["pdf"]["hostname"] = "";
  const Outcome outcome = world.create({"-email", "request.json"}, world.trusting);
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  EXPECT_EQ(outcome.out, "");
  const auto messages = world.smtp.Events("message");
  ASSERT_EQ(messages.size(), 1u);
  const std::string data = messages[0]["data"];
  const auto disposition = data.find("filename=\"invoice.pdf\"");
  ASSERT_NE(disposition, std::string::npos);
  const auto body = data.find("\r\n\r\n", disposition);
  std::string base64 = data.substr(body + 4, data.find("\r\n--", body) - body - 4);
  std::erase(base64, '\r');
  std::erase(base64, '\n');
  const auto pdf = platform::DecodeBase64(base64);
  ASSERT_TRUE(pdf);
  const std::string file = world.dir.Write("mailed.pdf", *pdf);
  const auto pages = testing_support::ReadPages(file, world.dir.path());
  ASSERT_FALSE(pages.empty());
  EXPECT_THAT(pages[0].text(), testing::HasSubstr("Startseite überarbeiten"));
  EXPECT_THAT(pages[0].text(), testing::HasSubstr("Zahlteil"));
}

TEST(PrintTest, ABrowserThatFailsIsReportedWithItsMessage) {
  LocalWorld world;
  const Launch launch = world.withBrowser(
      "#!/bin/sh\necho 'starting' >&2\n"
      "echo 'ERROR: cannot open the profile: Read-only file system' >&2\nexit 1\n");
  const Outcome outcome = world.create({"-o", "out.pdf", "request.json"}, launch);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_PRED2(matches, outcome.err,
               logLine("ERROR", literal("Error while generating invoice: " + world.path("bin") +
                                        "/chromium: exit status 1: starting\\nERROR: cannot open "
                                        "the profile: Read-only file system")));
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(world.path("out.pdf")));
}

// Told to stop while the browser runs, hourbook ends the browser's whole
// process group, removes its temporary folder, and ends by the signal.
TEST(PrintTest, AStopSignalEndsTheBrowserAndItsHelpers) {
  const std::map<std::string, int> numbers = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
  for (const auto& [name, number] : numbers) {
    LocalWorld world;
    const Launch launch = world.withBrowser(std::string(R"(#!/bin/sh
for a; do case $a in file://*) dirname "${a#file://}" > "$RECORD/folder" ;; esac; done
echo $$ > "$RECORD/group"
sleep 300 &
kill -)") + name + R"( $PPID
sleep 300
)");
    const Outcome outcome = world.create({"-o", "out.pdf", "request.json"}, launch);
    EXPECT_EQ(outcome.status, 128 + number) << name;
    EXPECT_EQ(outcome.out, "") << name;
    EXPECT_FALSE(fs::exists(world.path("out.pdf"))) << name;
    const std::string group = ReadFile(world.path("group"));
    ASSERT_FALSE(group.empty()) << name;
    EXPECT_THAT(testing_support::LiveProcessesInGroup(std::stoi(group)), testing::IsEmpty())
        << name;
    std::string folder = ReadFile(world.path("folder"));
    ASSERT_FALSE(folder.empty()) << name;
    folder.pop_back();
    EXPECT_FALSE(fs::exists(folder)) << name << ": " << folder;
  }
}

}  // namespace
