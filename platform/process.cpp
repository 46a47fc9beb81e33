#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/duration.hpp"

extern char** environ;

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;

// Standard error kept while the program runs; older lines are dropped.
constexpr size_t kKeptBytes = 16 * 1024;
constexpr size_t kShownBytes = 4 * 1024;
// How long the pipe may stay open once the group has been killed: only a
// helper that left the group can still hold it.
constexpr auto kDrainTime = std::chrono::seconds(2);

sigset_t Signals(std::initializer_list<int> numbers) {
  sigset_t set;
  sigemptyset(&set);
  for (const int n : numbers) sigaddset(&set, n);
  return set;
}

// A descriptor closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() { Close(); }
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The signal mask of this thread, set for the object's life.
class MaskFor {
 public:
  explicit MaskFor(const sigset_t& blocked) { pthread_sigmask(SIG_BLOCK, &blocked, &previous_); }
  ~MaskFor() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  MaskFor(const MaskFor&) = delete;
  MaskFor& operator=(const MaskFor&) = delete;

 private:
  sigset_t previous_;
};

// The last lines of a stream, in bounded memory.
class Tail {
 public:
  void Add(std::string_view bytes) {
    text_.append(bytes);
    if (text_.size() > 2 * kKeptBytes) {
      text_.erase(0, text_.size() - kKeptBytes);
    }
  }
  // The last count lines, at most kShownBytes of them, without the line end.
  std::string Lines(size_t count) const {
    std::string_view rest(text_);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    size_t start = rest.size();
    for (size_t n = 0; n < count && start > 0; ++n) {
      const size_t newline = rest.rfind('\n', start - 1);
      if (newline == std::string_view::npos) {
        start = 0;
        break;
      }
      start = newline;
    }
    if (start < rest.size() && rest[start] == '\n') ++start;
    if (rest.size() - start > kShownBytes) start = rest.size() - kShownBytes;
    // Not in the middle of a UTF-8 sequence.
    while (start < rest.size() && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80) {
      ++start;
    }
    return std::string(rest.substr(start));
  }

 private:
  std::string text_;
};

// The environment of the program: this process's, with the command's values set.
std::vector<std::string> Environment(const Command& command) {
  std::map<std::string, std::string, std::less<>> values;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    values.insert_or_assign(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : command.Environment) values.insert_or_assign(name, value);
  std::vector<std::string> text;
  text.reserve(values.size());
  for (const auto& [name, value] : values) text.push_back(name + "=" + value);
  return text;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program in a new process group, its standard error on errorOut.
Result<pid_t> Spawn(const Command& command, int errorOut) {
  if (command.Argv.empty()) return fail("start: no program named");
  std::vector<std::string> args = command.Argv;
  std::vector<std::string> env = Environment(command);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, errorOut, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  const sigset_t none = Signals({});
  posix_spawnattr_setsigmask(&attributes, &none);
  const sigset_t defaults = Signals({SIGINT, SIGTERM, SIGPIPE, SIGCHLD, SIGQUIT, SIGHUP});
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) return fail("start " + command.Argv[0] + ": " + std::strerror(failed));
  return pid;
}

// Reads what the pipe has; false at its end.
bool ReadInto(int fd, Tail& tail) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      tail.Add(std::string_view(buffer, static_cast<size_t>(n)));
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals that this process does not ignore. A held signal is kept
// pending even where it is ignored; then it stops nothing.
sigset_t Heeded() {
  sigset_t set;
  sigemptyset(&set);
  for (const int n : kStopSignals) {
    struct sigaction action {};
    sigaction(n, nullptr, &action);
    if (action.sa_handler != SIG_IGN) sigaddset(&set, n);
  }
  return set;
}

// The signal of the set pending for this thread or process, or 0.
int Pending(const sigset_t& of) {
  sigset_t pending;
  sigpending(&pending);
  for (const int n : kStopSignals) {
    if (sigismember(&of, n) && sigismember(&pending, n)) return n;
  }
  return 0;
}

int Milliseconds(Steady::duration d) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

}  // namespace

SignalHold::SignalHold() {
  const sigset_t held = Signals({SIGINT, SIGTERM, SIGHUP});
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

Result<Ending> Run(const Command& command) {
  const sigset_t stops = Heeded();
  const sigset_t child = Signals({SIGCHLD});
  // Held signals are seen through descriptors: the child's end is read, a
  // stop is left pending, to take effect when the mask is restored.
  const MaskFor mask(Signals({SIGINT, SIGTERM, SIGHUP, SIGCHLD}));
  Descriptor stopped(signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
  Descriptor ended(signalfd(-1, &child, SFD_CLOEXEC | SFD_NONBLOCK));
  if (stopped.Get() < 0 || ended.Get() < 0) {
    return fail(std::string("start: signalfd: ") + std::strerror(errno));
  }
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return fail(std::string("start: pipe: ") + std::strerror(errno));
  }
  Descriptor errors(pipeEnds[0]);
  Descriptor errorOut(pipeEnds[1]);
  fcntl(errors.Get(), F_SETFL, O_NONBLOCK);

  const auto deadline = Steady::now() + command.Deadline;
  const pid_t pid = HB_TRY(Spawn(command, errorOut.Get()));
  errorOut.Close();

  Ending ending;
  Tail tail;
  bool open = true;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the leader a zombie, so that its group id stays its own
    // until the group has been killed below.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      break;
    }
    if (const int signal = Pending(stops); signal != 0) {
      ending.How = Ending::Kind::Interrupted;
      ending.Code = signal;
      break;
    }
    const auto left = deadline - Steady::now();
    if (left <= Steady::duration::zero()) {
      ending.How = Ending::Kind::DeadlinePassed;
      break;
    }
    pollfd fds[3] = {{ended.Get(), POLLIN, 0}, {stopped.Get(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (open) fds[2].fd = errors.Get();
    poll(fds, 3, Milliseconds(left));
    if (fds[0].revents != 0) {
      signalfd_siginfo drained;
      while (::read(ended.Get(), &drained, sizeof drained) > 0) {
      }
    }
    if (open && fds[2].revents != 0) open = ReadInto(errors.Get(), tail);
  }

  ::kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ending.How == Ending::Kind::Exited) {
    if (WIFEXITED(status)) {
      ending.Code = WEXITSTATUS(status);
    } else {
      ending.How = Ending::Kind::Killed;
      ending.Code = WTERMSIG(status);
    }
  }
  // What is left in the pipe, now that its writers are gone.
  const auto drainUntil = Steady::now() + kDrainTime;
  while (open) {
    const auto left = drainUntil - Steady::now();
    if (left <= Steady::duration::zero()) break;
    pollfd fd = {errors.Get(), POLLIN, 0};
    if (poll(&fd, 1, Milliseconds(left)) <= 0) continue;
    open = ReadInto(errors.Get(), tail);
  }
  ending.ErrorTail = tail.Lines(command.ErrorLines);
  return ending;
}

std::string Describe(const Ending& ending, Duration deadline) {
  const auto name = [](int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
  };
  switch (ending.How) {
    case Ending::Kind::Exited:
      return "exit status " + std::to_string(ending.Code);
    case Ending::Kind::Killed:
      return "killed by " + name(ending.Code);
    case Ending::Kind::DeadlinePassed:
      return "did not finish within " + FormatDuration(deadline);
    case Ending::Kind::Interrupted:
      return "interrupted by " + name(ending.Code);
  }
  return "ended";
}

bool IsExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> LookPath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (IsExecutable(path)) return path;
    return std::nullopt;
  }
  const char* variable = std::getenv("PATH");
  const std::string_view folders = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    // An empty entry is the current folder.
    const std::string_view folder = folders.substr(start, end - start);
    std::string path = (folder.empty() ? std::string(".") : std::string(folder)) + "/";
    path += name;
    if (IsExecutable(path)) return path;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace platform
