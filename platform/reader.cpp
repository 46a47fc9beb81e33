#include "platform/reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

Result<std::string> ReadAll(Reader& reader) {
  std::string out;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const size_t n = HB_TRY(reader.Read(chunk));
    if (n == 0) return out;
    out.append(chunk.data(), n);
  }
}

Result<size_t> StringReader::Read(std::span<char> buffer) {
  const size_t n = std::min(buffer.size(), data_.size() - offset_);
  std::copy_n(data_.data() + offset_, n, buffer.data());
  offset_ += n;
  return n;
}

Result<FileReader> FileReader::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("open " + path + ": " + std::strerror(errno));
  return FileReader(fd, path);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

Result<size_t> FileReader::Read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return fail("read " + path_ + ": " + std::strerror(errno));
  }
}

}  // namespace platform
