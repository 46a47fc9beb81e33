#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

class File;
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

// An open file descriptor that closes itself. Errors name the operation and
// the path: "write out.pdf: No space left on device".
class File {
 public:
  // Opens path with the open(2) flags, close-on-exec, creating it with mode
  // (less the umask) where the flags say so; fails with "open PATH: reason".
  static Result<File> Open(const std::string& path, int flags, mode_t mode = 0666);
  // Takes over a descriptor that the caller opened, such as standard output;
  // owned descriptors are closed with the File.
  static File Borrow(int fd, std::string path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Reads at most buffer.size() bytes, 0 at the end; retries after
  // interrupts; fails with "read PATH: reason".
  Result<size_t> Read(std::span<char> buffer);
  // Writes all of data, retrying after interrupts; fails with
  // "write PATH: reason" (a write that makes no progress is an I/O error).
  Result<void> Write(std::string_view data);
  // Closes an owned descriptor now; fails with "close PATH: reason".
  Result<void> Close();

 private:
  friend Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);
  File(int fd, std::string path, bool owned) : fd_(fd), path_(std::move(path)), owned_(owned) {}
  int fd_ = -1;
  std::string path_;
  bool owned_ = true;
};

// Whether both names lead to one existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// The whole content of the file at path, or nothing when it does not exist;
// fails with "open PATH: reason" or "read PATH: reason".
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

}  // namespace platform
