#include "convert/chromium.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace convert {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

// A browser that notes what it was given into $RECORD and prints a fixed PDF.
constexpr const char* kRecordingBrowser = R"sh(#!/bin/sh
for a; do
  case $a in
    --print-to-pdf=*) out=${a#*=} ;;
    --user-data-dir=*) profile=${a#*=} ;;
    file://*) document=${a#file://} ;;
  esac
done
printf '%s\n' "$@" > "$RECORD/args"
stat -c %a "$document" > "$RECORD/mode"
stat -c %a "$(dirname "$document")" > "$RECORD/folder-mode"
cp "$document" "$RECORD/document"
dirname "$document" > "$RECORD/folder"
printf '%s\n%s\n%s\n' "$HOME" "$XDG_CONFIG_HOME" "$profile" > "$RECORD/places"
mkdir -p "$profile" && echo state > "$profile/Preferences"
printf '%%PDF-1.4 printed' > "$out"
)sh";

class ChromiumTest : public ::testing::Test {
 protected:
  std::string Program(const std::string& name, const std::string& script) const {
    std::string path = dir_.Write(name, script);
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  }
  std::string Read(const std::string& name) const {
    return testing_support::ReadFile(dir_.path() + "/" + name);
  }
  std::vector<std::string> Lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream in(Read(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const std::string& Dir() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_;
};

TEST_F(ChromiumTest, PrintsInAPrivateFolderThatIsRemovedAfterwards) {
  const auto browser = Chromium::Find(Program("browser", kRecordingBrowser), 60s);
  ASSERT_TRUE(browser);
  ::setenv("RECORD", Dir().c_str(), 1);
  const std::string html = "<!doctype html><title>Rechnung</title><p>Grüezi</p>";
  auto printed = browser->HtmlToPdf(html);
  ::unsetenv("RECORD");
  ASSERT_TRUE(printed) << printed.error().message;
  EXPECT_EQ(platform::ReadAll(**printed).value(), "%PDF-1.4 printed");

  EXPECT_EQ(Read("document"), html);
  EXPECT_EQ(Read("mode"), "600\n");
  EXPECT_EQ(Read("folder-mode"), "700\n");
  const std::string folder = Lines("folder").at(0);
  EXPECT_FALSE(fs::exists(folder)) << folder;
  // Home, settings and profile all lie in that folder.
  for (const auto& place : Lines("places")) EXPECT_TRUE(place.starts_with(folder + "/")) << place;

  const auto args = Lines("args");
  for (const char* option :
       {"--headless", "--no-pdf-header-footer", "--host-resolver-rules=MAP * ~NOTFOUND",
        "--no-proxy-server", "--disable-background-networking"}) {
    EXPECT_THAT(args, Contains(option));
  }
  EXPECT_EQ(std::ranges::count(args, "--no-sandbox"), ::geteuid() == 0 ? 1 : 0);
}

TEST_F(ChromiumTest, FailuresCarryTheBrowsersLastLines) {
  struct Case {
    const char* name;
    std::string script;
    std::string message;  // behind the program's path
  };
  const Case cases[] = {
      {"exit status", "#!/bin/sh\necho starting >&2\necho 'cannot open display' >&2\nexit 1\n",
       ": exit status 1: starting\ncannot open display"},
      {"killed", "#!/bin/sh\necho 'Aw, Snap' >&2\nkill -ABRT $$\n",
       ": killed by SIGABRT: Aw, Snap"},
      {"no PDF written", "#!/bin/sh\necho 'Printing failed' >&2\n",
       ": printed no PDF: Printing failed"},
      {"hangs, with a helper",
       "#!/bin/sh\necho $$ > \"$0.group\"\necho 'waiting' >&2\nsleep 300 &\nsleep 300\n",
       ": did not finish within 500ms: waiting"},
  };
  for (const auto& c : cases) {
    const std::string program = Program("browser", c.script);
    const auto browser = Chromium::Find(program, 500ms);
    ASSERT_TRUE(browser) << c.name;
    const auto printed = browser->HtmlToPdf("<p>x</p>");
    ASSERT_FALSE(printed) << c.name;
    EXPECT_EQ(printed.error().message, program + c.message) << c.name;
    if (const std::string group = Read("browser.group"); !group.empty()) {
      EXPECT_THAT(testing_support::LiveProcessesInGroup(std::stoi(group)), testing::IsEmpty())
          << c.name;
    }
    fs::remove(program);
  }
}

TEST_F(ChromiumTest, FindsTheConfiguredBrowserOrOneOnThePath) {
  const std::string bin = Dir() + "/bin";
  fs::create_directories(bin);
  const std::string configured = Program("configured", "#!/bin/sh\n");
  const char* saved = std::getenv("PATH");
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("PATH", bin.c_str(), 1);

  EXPECT_FALSE(Chromium::Find("", 1s)) << "nothing on PATH";
  Program("bin/chromium-browser", "#!/bin/sh\n");
  ASSERT_TRUE(Chromium::Find("", 1s));
  EXPECT_EQ(Chromium::Find("", 1s)->Program(), bin + "/chromium-browser");
  Program("bin/chromium", "#!/bin/sh\n");
  EXPECT_EQ(Chromium::Find("", 1s)->Program(), bin + "/chromium");
  // A configured path is taken as it is, or not at all.
  EXPECT_EQ(Chromium::Find(configured, 1s)->Program(), configured);
  EXPECT_FALSE(Chromium::Find(Dir() + "/missing", 1s));
  EXPECT_FALSE(Chromium::Find(bin, 1s));
  ::setenv("PATH", previous.c_str(), 1);
}

TEST_F(ChromiumTest, AnEmptyDocumentIsRefusedBeforeTheBrowserStarts) {
  const auto browser = Chromium::Find(Program("browser", "#!/bin/sh\ntouch \"$0.ran\"\n"), 10s);
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->HtmlToPdf("").error().message, "index.html: empty content passed");
  EXPECT_FALSE(fs::exists(Dir() + "/browser.ran"));
}

}  // namespace
}  // namespace convert
