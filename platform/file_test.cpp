/*
 * Runs File and ReadFileIfExists against real files, a device and a pipe, and compares the error
 * texts in full.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

std::string TempDir() {
  // A writable array, because mkdtemp replaces the X letters in place.
  char name[] = "/tmp/file_test.XXXXXX";
  return ::mkdtemp(name);
}

TEST(FileTest, WritesAndReadsWholeFiles) {
  const std::string path = TempDir() + "/a.txt";
  EXPECT_EQ(ReadFileIfExists(path).value(), std::nullopt) << "a missing file is none";
  // Larger than the 64 KiB chunk of ReadFileIfExists, so its loop needs at least four reads with
  // data.
  const std::string text(200 * 1024, 'x');
  {
    auto file = File::Open(path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(file) << file.error().message;
    ASSERT_TRUE(file->Write(text));
    ASSERT_TRUE(file->Close());
    EXPECT_TRUE(file->Close()) << "closing twice closes once";
  }
  EXPECT_EQ(ReadFileIfExists(path).value(), text);
}

TEST(FileTest, ErrorsNameTheOperationAndThePath) {
  const std::string dir = TempDir();
  auto missing = File::Open(dir + "/none/a", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + dir + "/none/a: No such file or directory");

  // Opening a directory for reading succeeds and only the read fails, hence "read" in the message.
  const auto directory = ReadFileIfExists(dir);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message, "read " + dir + ": Is a directory");

  // On Linux each write to this device fails with ENOSPC.
  auto full = File::Open("/dev/full", O_WRONLY);
  ASSERT_TRUE(full) << full.error().message;
  const auto written = full->Write("x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "write /dev/full: No space left on device");
}

TEST(FileTest, ABorrowedDescriptorStaysOpen) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    File borrowed = File::Borrow(fds[1], "pipe");
    ASSERT_TRUE(borrowed.Write("ab"));
  }
  EXPECT_EQ(::write(fds[1], "c", 1), 1) << "still open after the File is gone";
  ::close(fds[1]);
  char buffer[4];
  // Two bytes came through the File and one from the direct write after it.
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 3);
  ::close(fds[0]);
}

}  // namespace
}  // namespace platform
