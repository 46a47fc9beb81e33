/*
 * Runs real /bin/sh children through Run and checks how each run is reported, what is kept of its
 * standard error, and that nothing of its process group survives. The scripts talk back over
 * standard error, the one stream Run captures; the group tests print $$ there, which GroupOf turns
 * into the group to search for survivors. The signal tests have the child signal this very process
 * through $PPID. They therefore set a disposition first, let the SignalHold end in an inner scope,
 * and restore the old disposition last.
 */
#include "platform/process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/cputime.hpp"
#include "tests/support/process.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Kind = Ending::Kind;

// The default deadline is far longer than these scripts need, so a script that hangs shows up as
// DeadlinePassed instead of blocking the test.
Command Shell(std::string script, Duration deadline = 60s) {
  return {.Argv = {"/bin/sh", "-c", std::move(script)}, .Environment = {}, .Deadline = deadline};
}

// The process group id that the script wrote as its first line: its own
// process id, as it leads its group.
int GroupOf(const std::string& tail) { return std::atoi(tail.c_str()); }

TEST(ProcessTest, ReportsHowTheProgramEnded) {
  struct Case {
    const char* name;
    Command command;
    Kind how;
    int code;
    std::string tail;
  };
  Command fewLines = Shell("for i in 1 2 3 4 5 6; do echo line $i >&2; done; exit 3");
  fewLines.ErrorLines = 2;
  Command environment = Shell(R"(echo "$PROCESS_TEST_VALUE" >&2)");
  environment.Environment = {{"PROCESS_TEST_VALUE", "set for the child"}};
  const Case cases[] = {
      {"success", Shell("echo done >&2"), Kind::Exited, 0, "done"},
      {"exit status and the last lines", fewLines, Kind::Exited, 3, "line 5\nline 6"},
      {"killed by a signal", Shell("echo crashing >&2; kill -SEGV $$"), Kind::Killed, SIGSEGV,
       "crashing"},
      {"standard input is empty", Shell("cat >&2; echo read >&2"), Kind::Exited, 0, "read"},
      {"standard output is not kept", Shell("echo out; echo err >&2"), Kind::Exited, 0, "err"},
      {"environment on top of ours", environment, Kind::Exited, 0, "set for the child"},
      {"a line without end", Shell("printf 'a\\nb' >&2; exit 1"), Kind::Exited, 1, "a\nb"},
  };
  for (const auto& c : cases) {
    // The namespace is spelled out because testing::Test has a member named Run, which an
    // unqualified call inside a test body would find first.
    const auto ended = platform::Run(c.command);
    // An error holds no Ending to look at, so the test must stop here before the checks below
    // dereference it.
    ASSERT_TRUE(ended) << c.name << ": " << ended.error().message;
    EXPECT_EQ(ended->How, c.how) << c.name;
    EXPECT_EQ(ended->Code, c.code) << c.name;
    EXPECT_EQ(ended->ErrorTail, c.tail) << c.name;
  }
}

TEST(ProcessTest, LongOutputKeepsItsEndInBoundedMemory) {
  // Two megabytes on one line, then a last line.
  const auto ended =
      platform::Run(Shell("head -c 2000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last >&2"));
  ASSERT_TRUE(ended) << ended.error().message;
  // The limit is kShownBytes. With only one newline in the kept text the line count cuts nothing,
  // so the byte limit does: 4091 times x, the newline and "last" make 4096.
  EXPECT_LE(ended->ErrorTail.size(), 4096u);
  EXPECT_TRUE(ended->ErrorTail.ends_with("xxx\nlast")) << ended->ErrorTail.substr(0, 80);
}

// What the script leaves running must go with it, whether it ends by itself,
// at the deadline, or when this process is told to stop.
TEST(ProcessTest, EndsTheWholeGroup) {
  {
    // The shell exits at once while both sleeps still hold the pipe open. Run must therefore go by
    // the leader's end, not by the end of the pipe, and the later kill of the group must not
    // change the exit status already reached.
    const auto ended = platform::Run(Shell("echo $$ >&2; sleep 300 & sleep 300 & exit 0"));
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_TRUE(ended->Succeeded());
    EXPECT_THAT(testing_support::LiveProcessesInGroup(GroupOf(ended->ErrorTail)),
                testing::IsEmpty());
  }
  {
    const auto start = std::chrono::steady_clock::now();
    // Here the shell waits for its second sleep, so only the deadline can end the run.
    const auto ended = platform::Run(Shell("echo $$ >&2; sleep 300 & sleep 300", 300ms));
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_EQ(ended->How, Kind::DeadlinePassed);
    EXPECT_EQ(Describe(*ended, 300ms), "did not finish within 300ms");
    // Not the five minutes of the sleeps.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_THAT(testing_support::LiveProcessesInGroup(GroupOf(ended->ErrorTail)),
                testing::IsEmpty());
  }
}

// Written by the signal handler, which has no captures and so needs a variable at namespace scope.
// No signal has the number 0, so 0 means that none came.
std::atomic<int> received{0};

TEST(ProcessTest, AStopSignalEndsTheGroupAndWaitsForTheHold) {
  struct sigaction handler {
  }, previous{};
  handler.sa_handler = [](int signal) { received = signal; };
  // The handler must be in place before the hold ends: the default action of SIGTERM would end the
  // test process.
  sigaction(SIGTERM, &handler, &previous);
  {
    // Run restores the mask it found. With the hold made first, that mask still blocks SIGTERM;
    // without it the handler would run as Run returns.
    const SignalHold hold;
    // The last sleep keeps the shell alive after the kill. Run looks for the child's end before it
    // looks for a stop, so a shell that exited here could be reported as Exited.
    const auto ended = platform::Run(Shell("echo $$ >&2; sleep 300 & kill -TERM $PPID; sleep 300"));
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_EQ(ended->How, Kind::Interrupted);
    EXPECT_EQ(ended->Code, SIGTERM);
    EXPECT_EQ(Describe(*ended, 60s), "interrupted by SIGTERM");
    EXPECT_THAT(testing_support::LiveProcessesInGroup(GroupOf(ended->ErrorTail)),
                testing::IsEmpty());
    EXPECT_EQ(received, 0) << "delivered before the hold ended";
  }
  // Unblocking a pending signal delivers it before the mask call returns, so there is nothing to
  // wait for.
  EXPECT_EQ(received, SIGTERM);
  sigaction(SIGTERM, &previous, nullptr);
}

// An ignored stop signal stays pending while held; it must neither stop the
// run nor keep the wait from sleeping.
TEST(ProcessTest, AnIgnoredStopSignalStopsNothing) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // Set before Run, which reads the dispositions once, at its start, to decide which signals may
  // stop it.
  sigaction(SIGHUP, &ignore, &previous);
  {
    const SignalHold hold;
    const double before = testing_support::ThreadSeconds();
    const auto ended = platform::Run(Shell("kill -HUP $PPID; sleep 1; echo done >&2"));
    const double used = testing_support::ThreadSeconds() - before;
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_TRUE(ended->Succeeded());
    EXPECT_EQ(ended->ErrorTail, "done");
    // A wait that kept waking for the pending SIGHUP would burn about the whole second that the
    // script sleeps; one that really sleeps uses next to nothing. Half a second tells them apart.
    EXPECT_LT(used, 0.5) << "seconds of processor time while the program slept";
  }
  // Only after the hold has ended, when the pending SIGHUP has been discarded as ignored; its
  // default action would end the process.
  sigaction(SIGHUP, &previous, nullptr);
}

TEST(ProcessTest, AProgramThatCannotStartIsAnError) {
  const testing_support::TempDir dir;
  const std::string plain = dir.Write("plain", "#!/bin/sh\n");
  // One path does not exist, the other lacks execute permission. Only the start of the message is
  // compared, as the reason differs between them.
  for (const std::string& path : {dir.path() + "/missing", plain}) {
    const auto ended = platform::Run({.Argv = {path}, .Environment = {}, .Deadline = 10s});
    ASSERT_FALSE(ended) << path;
    EXPECT_THAT(ended.error().message, testing::StartsWith("start " + path + ": ")) << path;
  }
}

TEST(ProcessTest, LookPathTakesTheFirstExecutableFile) {
  const testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() + "/a/tool");  // a folder, not a program
  std::filesystem::create_directories(dir.path() + "/b");
  std::filesystem::create_directories(dir.path() + "/c");
  dir.Write("b/tool", "#!/bin/sh\n");  // not executable
  const std::string first = dir.Write("c/tool", "#!/bin/sh\n");
  // Lies directly in the temporary folder, which is not put on PATH, so it can be found only as a
  // name with a slash.
  const std::string second = dir.Write("d-tool", "#!/bin/sh\n");
  // These asserts come before PATH is changed, so a failure that leaves the test early does not
  // leave a changed PATH behind.
  ASSERT_EQ(::chmod(first.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(second.c_str(), 0755), 0);
  const char* saved = std::getenv("PATH");
  // Copied, because the pointer from getenv may not outlast the setenv below.
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("PATH", (dir.path() + "/a:" + dir.path() + "/b:" + dir.path() + "/c").c_str(), 1);
  EXPECT_EQ(LookPath("tool"), first);
  EXPECT_EQ(LookPath("none"), std::nullopt);
  EXPECT_EQ(LookPath(second), second);
  EXPECT_EQ(LookPath(dir.path() + "/b/tool"), std::nullopt);
  EXPECT_EQ(LookPath(""), std::nullopt);
  ::setenv("PATH", previous.c_str(), 1);
}

}  // namespace
}  // namespace platform
