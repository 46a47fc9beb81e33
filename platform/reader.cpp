/*
 * Provides byte sources over memory and over a file, and a loop that drains any source until a
 * read returns 0.
 */
#include "platform/reader.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

Result<std::string> ReadAll(Reader& reader, size_t expected) {
  std::string out;
  out.reserve(expected);
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const size_t n = HB_TRY(reader.Read(chunk));
    if (n == 0) return out;
    out.append(chunk.data(), n);
  }
}

Result<size_t> StringReader::Read(std::span<char> buffer) {
  // offset_ never passes the size, so the subtraction cannot wrap; at the end n is 0, on repeated
  // calls too.
  const size_t n = std::min(buffer.size(), data_.size() - offset_);
  std::copy_n(data_.data() + offset_, n, buffer.data());
  offset_ += n;
  return n;
}

Result<FileReader> FileReader::Open(const std::string& path) {
  return FileReader(HB_TRY(File::Open(path, O_RDONLY)));
}

Result<size_t> FileReader::Read(std::span<char> buffer) { return file_.Read(buffer); }

}  // namespace platform
