/*
 * Runs the directory, output-file and file-time functions against real files under a temporary
 * directory that the fixture holds anew for each test. Files are written through OutputFile,
 * closed, and then looked at by other means, a stream or stat, so that the result on disk counts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace quill::platform {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Must stay below dir_, whose path it is built from: members are initialized in the order they
  // are declared.
  const std::string root_ = dir_.path();
};

TEST_F(FileSystemTest, MakingADirectorySaysWhatItFound) {
  EXPECT_EQ(makeDirectory(root_ + "/a"), DirectoryStatus::kMade);
  EXPECT_EQ(makeDirectory(root_ + "/a"), DirectoryStatus::kExisted);
  // One call makes one level only: "b" is missing, so nothing is made.
  EXPECT_EQ(makeDirectory(root_ + "/b/c"), DirectoryStatus::kParentMissing);
  ASSERT_EQ(::symlink((root_ + "/a").c_str(), (root_ + "/link").c_str()), 0);
  EXPECT_EQ(makeDirectory(root_ + "/link"), DirectoryStatus::kExisted);
  std::ofstream(root_ + "/f") << "x";
  EXPECT_EQ(makeDirectory(root_ + "/f"), DirectoryStatus::kFailed);
  // The parent exists but is a file, so mkdir reports ENOTDIR rather than ENOENT.
  EXPECT_EQ(makeDirectory(root_ + "/f/g"), DirectoryStatus::kFailed);
}

TEST_F(FileSystemTest, ExclusiveCreateReportsWhatStandsThere) {
  OutputFile first;
  EXPECT_TRUE(first.createNew(root_ + "/x.qef"));
  first.writeContent("abc");
  first.close();
  OutputFile second;
  EXPECT_FALSE(second.createNew(root_ + "/x.qef"));
  EXPECT_TRUE(isRegularFile(root_ + "/x.qef"));
  EXPECT_FALSE(isRegularFile(root_));
}

TEST_F(FileSystemTest, ReplacingLeavesExactlyTheNewContent) {
  const std::string path = root_ + "/r.qef";
  // Each round opens what the last one left, so the order matters: 25 bytes shrink to 3, then to
  // none, and the last round grows an empty file.
  for (const char* content : {"a much longer old content", "new", "", "grown beyond the old one"}) {
    OutputFile file;
    file.createOrTruncate(path);
    file.writeContent(content);
    file.close();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  }
}

TEST_F(FileSystemTest, TruncatingADirectoryRaises) {
  OutputFile file;
  EXPECT_ANY_THROW(file.createOrTruncate(root_));
}

// Date in the upper half, time in the lower. For 2021-03-04 the date is 4 + 96 + 20992 = 21092;
// seconds are stored halved, so 50 becomes 25 and an odd second is lost.
uint32_t dos(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<uint32_t>(d + 32 * mo + 512 * (y - 1980)) << 16 |
         static_cast<uint32_t>(s / 2 + 32 * mi + 2048 * h);
}

time_t modificationTime(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

// The packed value is local time, with daylight saving as the zone has it
// on that day; it is set through the open file and through the path alike.
TEST_F(FileSystemTest, ModificationTimeIsTheDosValueTakenAsLocalTime) {
  const std::string path = root_ + "/t.qef";
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  OutputFile file;
  file.createOrTruncate(path);
  // Comes after any writing, since a later write would renew the time.
  file.setModificationTime(dos(2021, 3, 4, 9, 15, 50));  // EST: 14:15:50 UTC
  file.close();
  EXPECT_EQ(modificationTime(path), 1614867350);
  EXPECT_TRUE(setModificationTime(path, dos(2021, 7, 4, 12, 0, 0)));  // EDT: 16:00:00 UTC
  EXPECT_EQ(modificationTime(path), 1625414400);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_TRUE(setModificationTime(path, dos(2021, 3, 4, 9, 15, 50)));
  // The same packed value as the first, now read as UTC: 18000 seconds less, the five hours of
  // EST.
  EXPECT_EQ(modificationTime(path), 1614849350);
  // 0 names no date: nothing changes.
  EXPECT_FALSE(setModificationTime(path, 0));
  EXPECT_EQ(modificationTime(path), 1614849350);
  EXPECT_FALSE(setModificationTime(root_ + "/missing", dos(2021, 3, 4, 9, 15, 50)));
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quill::platform
