/*
 * Wraps POSIX file descriptors in a movable owner and builds whole-file reading on it. A
 * descriptor of -1 means there is nothing to close; moving and closing both leave that value
 * behind, so an owned descriptor is closed once. Failures become texts with the operation, the
 * path and the system's reason.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Takes the error number by value, before building the text can change errno.
std::unexpected<Error> SystemError(std::string_view operation, const std::string& path, int error) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += std::strerror(error);
  return fail(std::move(text));
}

}  // namespace

Result<File> File::Open(const std::string& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return SystemError("open", path, errno);
  return File(fd, path, true);
}

File File::Borrow(int fd, std::string path) { return File(fd, std::move(path), false); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), owned_(other.owned_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    owned_ = other.owned_;
  }
  return *this;
}

// A failing close goes unnoticed here; a writer that needs to know calls Close first.
File::~File() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Result<size_t> File::Read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return SystemError("read", path_, errno);
  }
}

Result<void> File::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("write", path_, errno);
    // A write of 0 bytes sets no errno, so EIO is given as the reason; going on could loop
    // forever.
    if (n == 0) return SystemError("write", path_, EIO);
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<void> File::Close() {
  // Cleared before closing, so neither a second Close nor the destructor touches the number again,
  // even after a failure.
  const int fd = std::exchange(fd_, -1);
  if (!owned_ || fd < 0) return {};
  if (::close(fd) != 0) return SystemError("close", path_, errno);
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // Device and inode together identify a file; a name that cannot be looked up gives false.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path) {
  // Opened directly because File::Open returns only a text, while the next test needs errno.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return SystemError("open", path, errno);
  }
  // From here on the destructor closes the descriptor on each return, including the one inside
  // HB_TRY.
  File file(fd, path, true);
  std::string text;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const size_t n = HB_TRY(file.Read(chunk));
    if (n == 0) return text;
    text.append(chunk.data(), n);
  }
}

}  // namespace platform
