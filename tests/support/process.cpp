/*
 * Starts child programs for tests, either to their end with all output collected, or in the
 * background with their output read line by line. Both ways build a Command before fork and call
 * its Exec in the child. The parent then closes its copies of the child's pipe ends, without which
 * it would never see the end of the output. Temporary folders, file reading and a look through
 * /proc for leftover processes complete the support.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace testing_support {

namespace {

// The order sets the precedence: inherited entries first, then removals, then additions, so a name
// both in unset and in env ends up set. The map keeps one entry per name.
std::vector<std::string> Environment(const Launch& launch) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    const auto eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  for (const auto& name : launch.unset) env.erase(name);
  for (const auto& [k, v] : launch.env) env[k] = v;
  std::vector<std::string> text;
  for (const auto& [k, v] : env) text.push_back(k + "=" + v);
  return text;
}

// The argument and environment vectors of a launch, made before fork.
class Command {
 public:
  // The pointers lead into the strings held by this object, so both text vectors must be complete
  // before the loops and unchanged after them. Both lists end with a null pointer, as exec
  // requires. The launch is held by reference and has to outlive the command.
  explicit Command(const Launch& launch)
      : launch_(launch), envText_(Environment(launch)), args_(launch.argv) {
    for (auto& e : envText_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
  }

  // In the forked child: the signal set-up a shell gives a program, whatever
  // the test or server thread that launched it had; the folder; the program.
  [[noreturn]] void Exec() {
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals survive exec. RunProcess leaves SIGPIPE ignored in this process,
    // for one, and a program started later would inherit that.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    // The folder changes first, so a relative path in argv[0] counts from the new one. 127 is also
    // what a shell reports for a command it cannot find.
    if (!launch_.cwd.empty() && chdir(launch_.cwd.c_str()) != 0) _exit(127);
    // A bare name is looked up in the PATH of this process; a PATH set in the launch reaches the
    // program but does not steer the search.
    execvpe(argv_[0], argv_.data(), envp_.data());
    _exit(127);
  }

 private:
  const Launch& launch_;
  std::vector<std::string> envText_, args_;
  std::vector<char*> envp_, argv_;
};

}  // namespace

namespace {

// A pipe, or a pseudo-terminal (master, slave) when terminal; close-on-exec.
void OpenChannel(int (&ends)[2], bool terminal) {
  if (!terminal) {
    if (pipe2(ends, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    return;
  }
  if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // openpty takes no flag for close-on-exec, so it is set afterwards.
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
}

}  // namespace

Outcome RunProcess(const Launch& launch) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  OpenChannel(out, launch.stdout_terminal);
  OpenChannel(err, launch.stderr_terminal);
  Command command(launch);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Done here and again in the parent, so that the group exists whichever of the two runs first;
    // kill(-pid) depends on it.
    setpgid(0, 0);
    // A descriptor made by dup2 is not close-on-exec, so 0, 1 and 2 stay open in the program while
    // the original ends vanish.
    dup2(in[0], 0);
    if (launch.stdout_file.empty()) {
      dup2(out[1], 1);
    } else {
      // The output pipe then loses its last writer at exec, and the parent reads its end at once
      // with nothing in out.
      const int file = open(launch.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (file < 0 || dup2(file, 1) < 0) _exit(127);
    }
    dup2(err[1], 2);
    command.Exec();
  }
  setpgid(pid, pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A write to a program that has closed its input then fails with an error instead of killing the
  // test. The setting holds for the whole process and is not restored.
  signal(SIGPIPE, SIG_IGN);

  Outcome outcome;
  size_t written = 0;
  int in_fd = in[1];
  // Closing at once lets the program see the end of its input instead of waiting for some.
  if (launch.input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + launch.timeout;
  int fds_open[2] = {out[0], err[0]};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int status = 0;
  bool exited = false, timed_out = false;
  // Read until both pipes close; once the program itself has ended, its
  // group is killed so that leftover helpers cannot hold the pipes open.
  while (fds_open[0] >= 0 || fds_open[1] >= 0) {
    // poll skips negative descriptors and reports nothing for them, so closed channels can keep
    // their places.
    pollfd fds[3] = {{fds_open[0], POLLIN, 0}, {fds_open[1], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // The 50 ms limit lets the checks for exit and deadline run even while the program is silent.
    poll(fds, 3, 50);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors count too: the read then returns 0 or fails, as on a pseudo-terminal
      // whose other side has closed, and both close the channel.
      if (fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds_open[i] = -1;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      }
    }
    if (in_fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in_fd, launch.input.data() + written, launch.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == launch.input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    // Reaps the program once; the flag prevents a second waitpid and keeps the status for the end.
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      kill(-pid, SIGKILL);
    }
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      timed_out = true;
      kill(-pid, SIGKILL);
    }
  }
  if (in_fd >= 0) close(in_fd);
  // A program can close both outputs before it ends, which leaves the loop without having reaped
  // it.
  if (!exited) waitpid(pid, &status, 0);
  kill(-pid, SIGKILL);
  if (timed_out) {
    outcome.status = -1;
  } else {
    // A program ended by SIGTERM (15) gives 143.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return outcome;
}

// Unlike RunProcess, this makes no process group, so Stop reaches the program itself and not its
// helpers.
Background::Background(const Launch& launch) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Command command(launch);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], 1);
    command.Exec();
  }
  close(out[1]);
  out_ = out[0];
}

Background::~Background() {
  if (pid_ > 0) Stop();
  if (out_ >= 0) close(out_);
}

// Reads in chunks and keeps what follows the first line end: after "a\nb" the calls give "a", then
// "b" at the end of the output, then "". An empty line gives "" too, so the result alone does not
// tell it from the end.
std::string Background::ReadLine() {
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::exchange(buffered_, {});
    buffered_.append(buffer, static_cast<size_t>(n));
  }
}

int Background::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Marks the program as reaped, so that neither a second Stop nor the destructor signals a number
  // the system may have given to another process.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hourbook-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so the pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // A browser's helper may still be writing its profile for a moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code failed;
    std::filesystem::remove_all(path_, failed);
    if (!failed && !std::filesystem::exists(path_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string path = path_ + "/" + name;
  // The unnamed stream closes at the end of the statement, so the content is in the file before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<int> LiveProcessesInGroup(int group) {
  std::vector<int> live;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid pgrp ...", where comm may hold blanks and parentheses.
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    const auto close = stat.rfind(')');
    // A process can vanish between the listing and the read; its stat is then empty and it is
    // skipped.
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    int parent = 0, pgrp = 0;
    if (fields >> state >> parent >> pgrp && pgrp == group && state != 'Z' && state != 'X') {
      live.push_back(std::stoi(name));
    }
  }
  return live;
}

}  // namespace testing_support
