/*
 * Runs a program in a process group of its own, feeding it input while collecting what it prints,
 * and gives tests temporary folders and simple file access. RunProcess prepares arguments and
 * environment, forks, then serves the pipes in one poll loop until both outputs have closed.
 * Signals go to the whole group, which is why the group must exist before the parent first kills
 * it.
 */
#include "tests/process.hpp"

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

extern char** environ;

namespace testing_support {

namespace {

// Inherited variables come first, then unset, then env, so a name in both lists ends up with the
// value from env.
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

}  // namespace

Outcome RunProcess(const Launch& launch) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the program; with its own copy of the input's
  // write end it would never see the end of its input. The copies made by dup2 do not carry the
  // flag.
  if (pipe2(in, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  if (launch.stdout_terminal) {
    if (openpty(&out[0], &out[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    fcntl(out[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(out, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> env_text = Environment(launch);
  std::vector<char*> envp, argv;
  // These pointers lead into env_text and args, so neither may change before the exec. Building
  // them before the fork spares the child allocations, which could hang if another thread held the
  // heap's lock.
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = launch.argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The program starts with the signal set-up a shell gives it, whatever
    // the test or server thread that launched it had.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    setpgid(0, 0);
    dup2(in[0], 0);
    if (launch.stdout_file.empty()) {
      dup2(out[1], 1);
    } else {
      const int file = open(launch.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (file < 0 || dup2(file, 1) < 0) _exit(127);
    }
    dup2(err[1], 2);
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(127);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever of them runs first.
  setpgid(pid, pid);
  // While the parent held these write ends, its reads would never report the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a program that no longer reads now returns an error instead of ending the test
  // process.
  signal(SIGPIPE, SIG_IGN);

  Outcome outcome;
  size_t written = 0;
  int in_fd = in[1];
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
    // poll skips negative descriptors, so closed ends drop out; the 50 ms limit lets exit and
    // deadline be checked even when nothing is printed.
    pollfd fds[3] = {{fds_open[0], POLLIN, 0}, {fds_open[1], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    poll(fds, 3, 50);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // A terminal whose other side has closed reports an error on Linux rather than 0, so both
      // count as the end.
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
  // A program may close both outputs and run on, which ends the loop before its status is
  // collected.
  if (!exited) waitpid(pid, &status, 0);
  kill(-pid, SIGKILL);
  if (timed_out) {
    outcome.status = -1;
  } else {
    // An exit code passes unchanged; death by SIGTERM, signal 15, gives 143, as in a shell.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return outcome;
}

TempDir::TempDir() {
  // mkdtemp writes the final name over the X's, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "hourbook-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // A browser's helper may still be writing its profile for a moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // The error code keeps a failed removal from throwing out of the destructor; 50 tries 100 ms
    // apart allow about five seconds.
    std::error_code failed;
    std::filesystem::remove_all(path_, failed);
    if (!failed && !std::filesystem::exists(path_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  const std::string path = path_ + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace testing_support
