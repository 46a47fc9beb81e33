#include "platform/atomicfile.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace platform {

namespace {

std::unexpected<Error> SystemError(std::string_view operation, const std::string& path, int error) {
  return fail(std::string(operation) + " " + path + ": " + std::strerror(error));
}

// The temporary file that a signal handler removes before the process ends.
char pendingPath[PATH_MAX + 1];
volatile sig_atomic_t pending = 0;

extern "C" void RemovePending(int signal) {
  if (pending) ::unlink(pendingPath);
  // The handler was reset when it was called: the signal now ends the process.
  ::raise(signal);
}

void InstallHandlers() {
  static const bool installed = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = RemovePending;
      action.sa_flags = SA_RESETHAND;
      sigemptyset(&action.sa_mask);
      struct sigaction before {};
      // A signal the caller ignores stays ignored.
      if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
      ::sigaction(signal, &action, nullptr);
    }
    // A file size limit is a failed write to clean up after, not a signal that
    // ends the process and leaves the temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

void Arm(const std::string& path) {
  pending = 0;
  std::strncpy(pendingPath, path.c_str(), PATH_MAX);
  pendingPath[PATH_MAX] = '\0';
  pending = 1;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed to the file they name, which need not exist.
Result<std::string> FollowLinks(const std::string& path) {
  std::string at = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char link[PATH_MAX + 1];
    const ssize_t n = ::readlink(at.c_str(), link, PATH_MAX);
    if (n < 0) return SystemError("readlink", path, errno);
    std::string next(link, static_cast<size_t>(n));
    at = next.starts_with('/') ? next : Folder(at) + "/" + next;
  }
  return SystemError("open", path, ELOOP);
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

Result<AtomicFile> AtomicFile::Create(const std::string& path) {
  InstallHandlers();
  const std::string target = HB_TRY(FollowLinks(path));
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  const std::string folder = Folder(target);
  const bool folderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
  const int folderError = folderWritable ? 0 : errno;
  if ((exists && !S_ISREG(st.st_mode)) ||
      (exists && !folderWritable && ::access(target.c_str(), W_OK) == 0)) {
    auto file = File::Open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file) return std::unexpected(file.error());
    AtomicFile direct(path, std::move(*file));
    direct.target_ = target;
    return direct;
  }
  if (!folderWritable) return SystemError("open", path, folderError);
  // A file its owner made read-only stays as it is, as a plain open would leave it.
  if (exists && ::access(target.c_str(), W_OK) != 0) return SystemError("open", path, errno);
  std::string name = folder + "/." + BaseName(target) + ".hourbook-XXXXXX";
  // The file is not in the signal handler's hands until its name is known.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return SystemError("open", path, errno);
  Arm(name);
  // Borrowed, so that its messages name the target; this object closes it.
  AtomicFile out(path, File::Borrow(fd, path));
  // Root replacing another user's file leaves it theirs.
  if (exists && ::geteuid() == 0) (void)::fchown(fd, st.st_uid, st.st_gid);
  out.target_ = target;
  out.temporary_ = name;
  out.mode_ = exists ? (st.st_mode & 07777) : (0666 & ~Umask());
  return out;
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::nullopt)),
      mode_(other.mode_),
      file_(std::move(other.file_)),
      done_(std::exchange(other.done_, true)) {}

AtomicFile::~AtomicFile() {
  if (!temporary_) return;
  if (file_.Descriptor() >= 0) ::close(file_.Descriptor());
  if (!done_) {
    ::unlink(temporary_->c_str());
    pending = 0;
  }
}

Result<void> AtomicFile::Write(std::string_view data) { return file_.Write(data); }

Result<void> AtomicFile::Commit() {
  if (!temporary_) {
    done_ = true;
    return file_.Close();
  }
  const int fd = file_.Descriptor();
  if (::fsync(fd) != 0) return SystemError("write", path_, errno);
  if (::fchmod(fd, mode_) != 0) return SystemError("chmod", path_, errno);
  if (::rename(temporary_->c_str(), target_.c_str()) != 0) {
    return SystemError("rename", path_, errno);
  }
  done_ = true;
  pending = 0;
  // The new name lasts once the folder is on disk too; a folder that cannot
  // be synced still holds the whole file.
  if (const int dir = ::open(Folder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<void> WriteFileAtomically(const std::string& path, std::string_view data) {
  AtomicFile file = HB_TRY(AtomicFile::Create(path));
  HB_TRY(file.Write(data));
  return file.Commit();
}

Result<void> WriteFileAtomically(const std::string& path, std::span<const std::string> pieces) {
  AtomicFile file = HB_TRY(AtomicFile::Create(path));
  for (const std::string& piece : pieces) HB_TRY(file.Write(piece));
  return file.Commit();
}

}  // namespace platform
