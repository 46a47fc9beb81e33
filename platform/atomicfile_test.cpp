/*
 * Runs the atomic writer against real files in temporary folders and looks at content, mode and
 * the names left behind. The first two tests cover the usual way through a temporary file,
 * committed and abandoned; the last two cover targets that are written directly and those that are
 * refused. Permissions decide which way is taken, so umask and folder modes are changed during the
 * tests and put back afterwards.
 */
#include "platform/atomicfile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/process.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

// Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type. A
// failed stat is reported but does not stop the test.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names in the folder, to see that no temporary file stays.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

TEST(AtomicFileTest, ReplacesTheTargetWholeWithItsMode) {
  const TempDir dir;
  const std::string fresh = dir.path() + "/fresh.pdf";
  // A new file gets 0666 less the umask: without the bits of 027 that is 0640. The umask belongs
  // to the whole process, hence the reset after the write.
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(WriteFileAtomically(fresh, "new"));
  ::umask(mask);
  EXPECT_EQ(ReadFile(fresh), "new");
  EXPECT_EQ(ModeOf(fresh), 0640u);

  const std::string old = dir.Write("old.pdf", "last month");
  // An unusual mode, given neither by the temporary file's 0600 nor by the common umask 022, which
  // would make 0644. Only copying the old mode yields it.
  ASSERT_EQ(::chmod(old.c_str(), 0604), 0);
  ASSERT_TRUE(WriteFileAtomically(old, "this month"));
  EXPECT_EQ(ReadFile(old), "this month");
  EXPECT_EQ(ModeOf(old), 0604u);

  // A link stays a link; the file it names is replaced.
  fs::create_directory(dir.path() + "/real");
  const std::string real = dir.Write("real/invoice.pdf", "last month");
  // The link is relative, so it must be resolved from the link's own folder, not from the working
  // directory.
  fs::create_symlink("real/invoice.pdf", dir.path() + "/link.pdf");
  ASSERT_TRUE(WriteFileAtomically(dir.path() + "/link.pdf", "linked"));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.pdf"));
  EXPECT_EQ(ReadFile(real), "linked");
  // The temporary file is made beside the real file, so both folders are checked for leftovers.
  EXPECT_THAT(Names(dir.path() + "/real"), ::testing::ElementsAre("invoice.pdf"));
  EXPECT_THAT(Names(dir.path()),
              ::testing::ElementsAre("fresh.pdf", "link.pdf", "old.pdf", "real"));
}

TEST(AtomicFileTest, KeepsTheOldContentUntilCommittedAndLeavesNothingBehind) {
  const TempDir dir;
  const std::string old = dir.Write("invoice.pdf", "last month");
  {
    // The inner block ends without Commit, so the destructor has to remove the temporary file.
    auto file = AtomicFile::Create(old);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_FALSE(file->Direct());
    ASSERT_TRUE(file->Write("half of this mo"));
    EXPECT_EQ(ReadFile(old), "last month");
    EXPECT_EQ(Names(dir.path()).size(), 2u) << "the temporary file";
  }
  EXPECT_EQ(ReadFile(old), "last month");
  EXPECT_THAT(Names(dir.path()), ::testing::ElementsAre("invoice.pdf"));

  // The missing folder is noticed in Create already, before anything is written.
  const auto missing = AtomicFile::Create(dir.path() + "/none/invoice.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "open " + dir.path() + "/none/invoice.pdf: No such file or directory");
}

TEST(AtomicFileTest, WritesWhatIsNoRegularFileDirectly) {
  auto file = AtomicFile::Create("/dev/null");
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_TRUE(file->Direct());
  ASSERT_TRUE(file->Write("gone"));
  ASSERT_TRUE(file->Commit());
}

TEST(AtomicFileTest, WritesInPlaceWhereOnlyTheFileMayBeWritten) {
  // Root passes the permission checks, so the direct way would not be taken.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const TempDir dir;
  fs::create_directory(dir.path() + "/locked");
  const std::string old = dir.Write("locked/invoice.pdf", "last month");
  // No name can be added to the folder now, which rules out a temporary file, while the file
  // itself stays writable. The file has to be created before this.
  ASSERT_EQ(::chmod((dir.path() + "/locked").c_str(), 0555), 0);
  auto file = AtomicFile::Create(old);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_TRUE(file->Direct());
  ASSERT_TRUE(file->Write("this month"));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(ReadFile(old), "this month");
  const std::string readOnly = dir.Write("read-only.pdf", "kept");
  // The folder is writable here, so a rename could replace the file; the refusal comes from the
  // check of the file's own mode.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(AtomicFile::Create(readOnly).error().message,
            "open " + readOnly + ": Permission denied");
  // Without an existing file there is nothing to write in place, so the locked folder's error is
  // returned.
  const auto refused = AtomicFile::Create(dir.path() + "/locked/new.pdf");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "open " + dir.path() + "/locked/new.pdf: Permission denied");
  ::chmod((dir.path() + "/locked").c_str(), 0755);
}

}  // namespace
}  // namespace platform
