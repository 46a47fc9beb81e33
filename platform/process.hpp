#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace platform {

// A program to run to its end.
struct Command {
  std::vector<std::string> Argv;  // Argv[0]: the program's path
  // Set in its environment on top of this process's own.
  std::vector<std::pair<std::string, std::string>> Environment;
  Duration Deadline{};     // counted from the start; then its process group is killed
  size_t ErrorLines = 12;  // of its standard error kept for messages
};

// How a run ended.
struct Ending {
  enum class Kind {
    Exited,          // Code: its exit status
    Killed,          // Code: the signal that ended it
    DeadlinePassed,  // Code: 0; its process group was killed
    Interrupted,     // Code: the stop signal this process received; group killed
  };
  Kind How = Kind::Exited;
  int Code = 0;
  std::string ErrorTail;  // the last lines of its standard error, without the last line end

  bool Succeeded() const { return How == Kind::Exited && Code == 0; }
};

// Runs the program in a process group of its own, with standard input and
// output on /dev/null, until it ends, its deadline passes or this process
// receives SIGINT, SIGTERM or SIGHUP (a stop signal; one that is ignored
// stops nothing). Whatever it left running in its group is killed
// before Run returns, so nothing of it outlives the call. Fails only when the
// program cannot be started: "start PATH: reason".
// Stop signals are held while Run runs and delivered when it returns,
// unless a SignalHold around the call keeps them longer.
Result<Ending> Run(const Command& command);

// Holds the stop signals back while it lives, so that the work around a run
// (such as removing its files) is done before they take effect; one that came
// meanwhile is delivered as the hold ends. For the calling thread.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

// A short text for an ending that is not a success, without the error tail:
// "exit status 1", "killed by SIGSEGV", "interrupted by SIGTERM", "did not
// finish within 2s".
std::string Describe(const Ending& ending, Duration deadline);

// The path of the first executable file named name in the folders of PATH;
// none when there is none. A name with a slash is taken as a path.
std::optional<std::string> LookPath(std::string_view name);

// Whether path names a regular file that this process may execute.
bool IsExecutable(const std::string& path);

}  // namespace platform
