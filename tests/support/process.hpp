#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// What a finished child process left behind.
struct Outcome {
  int status = -1;  // exit status, or 128 + signal number; -1 after a time-out
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> argv;           // argv[0]: a path, or a name looked up in PATH
  std::string input;                       // written to standard input
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::vector<std::string> unset;          // removed from the environment
  std::string cwd;                         // empty: the current folder
  std::string stdout_file{};               // standard output goes there instead of into out
  bool stdout_terminal = false;            // standard output is a pseudo-terminal, read into out
  bool stderr_terminal = false;            // standard error is a pseudo-terminal, read into err
  std::chrono::seconds timeout{120};       // then the process group is killed
};

// Runs a program to its end and collects its output. The program runs in a
// process group of its own, which is killed when it ends, so that helpers it
// left behind (a browser's) go with it.
Outcome RunProcess(const Launch& launch);

// A program running in the background, its standard output on a pipe and
// its standard error passed through. Stopped with the object.
class Background {
 public:
  explicit Background(const Launch& launch);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The next line of its standard output without the line end; empty once
  // the output has ended.
  std::string ReadLine();
  // Sends SIGTERM and waits for the end: the exit status, or 128 + signal.
  int Stop();

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The processes of the process group that have not ended (zombies are left
// out, as nothing of them runs).
std::vector<int> LiveProcessesInGroup(int group);

}  // namespace testing_support
