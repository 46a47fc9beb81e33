#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file.hpp"

namespace platform {

// A file written whole or not at all. The bytes go into a fresh temporary
// file beside the target (mode 0600 while written); Commit syncs it, gives it
// the mode the target would have had (an existing file's own, or 0666 less the
// umask) and renames it over the target. Until then the target keeps its old
// content, and the temporary file is removed with the object and when SIGINT,
// SIGTERM or SIGHUP ends the process (SIGXFSZ is ignored from the first
// Create on, so that a file size limit is a failed write like a full disk). A symbolic link is
// followed: the file it names is replaced. Two exceptions write the target directly, as a plain
// open with O_TRUNC would: a target that exists and is not a regular file (a
// FIFO, /dev/stdout), and an existing regular file that may be written while
// its folder may not. A file that may not be written is refused, as open
// would refuse it. Errors name the target: "open out.pdf: Permission
// denied", "write out.pdf: No space left on device". One at a time.
class AtomicFile {
 public:
  // Prepares the write: the temporary file is created now, so that a folder
  // that takes no file fails before anything else is done.
  static Result<AtomicFile> Create(const std::string& path);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Whether the target is written directly (see above).
  bool Direct() const { return !temporary_; }

  Result<void> Write(std::string_view data);
  // Makes the written bytes the target's content.
  Result<void> Commit();

 private:
  AtomicFile(std::string path, File file) : path_(std::move(path)), file_(std::move(file)) {}

  std::string path_;                      // as given, for messages
  std::string target_;                    // with the links followed
  std::optional<std::string> temporary_;  // the file written, unless direct
  mode_t mode_ = 0;                       // the target's mode once committed
  File file_;
  bool done_ = false;
};

// Writes data into the file at path with an AtomicFile.
Result<void> WriteFileAtomically(const std::string& path, std::string_view data);
// The same for data in pieces, written one after the other.
Result<void> WriteFileAtomically(const std::string& path, std::span<const std::string> pieces);

}  // namespace platform
