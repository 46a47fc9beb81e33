#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file.hpp"

namespace platform {

// A source of bytes, read once from start to end.
class Reader {
 public:
  virtual ~Reader() = default;
  // Reads at most buffer.size() bytes into buffer; 0 at the end. A source that
  // broke off before its end is an error, never an early end.
  virtual Result<size_t> Read(std::span<char> buffer) = 0;
};

// Reads what is left of the reader, into room for `expected` bytes to begin with.
Result<std::string> ReadAll(Reader& reader, size_t expected = 0);

// Bytes held in memory, read out in order.
class StringReader final : public Reader {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  Result<size_t> Read(std::span<char> buffer) override;

 private:
  std::string data_;
  size_t offset_ = 0;
};

// A file read through its own descriptor, closed with the reader.
class FileReader final : public Reader {
 public:
  // Opens the file at path for reading; fails with "open PATH: reason".
  static Result<FileReader> Open(const std::string& path);

  // Fails with "read PATH: reason", for instance when the path is a directory.
  Result<size_t> Read(std::span<char> buffer) override;

 private:
  explicit FileReader(File file) : file_(std::move(file)) {}

  File file_;
};

}  // namespace platform
