/*
 * Exercises directory creation, exclusive creation, replacement and dating of files on a POSIX
 * system, in a temporary directory that each test has to itself. Results are checked with stat and
 * streams as well as through the interface. Several tests build on their own earlier steps, so the
 * order of the calls within them matters.
 */
#include "file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "temp_dir.h"

namespace quill::platform {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Initialized from dir_, so it has to be declared after it.
  const std::string root_ = dir_.path();
};

TEST_F(FileSystemTest, MakingADirectorySaysWhatItFound) {
  EXPECT_EQ(makeDirectory(root_ + "/a"), DirectoryStatus::kMade);
  EXPECT_EQ(makeDirectory(root_ + "/a"), DirectoryStatus::kExisted);
  EXPECT_EQ(makeDirectory(root_ + "/b/c"), DirectoryStatus::kParentMissing);
  ASSERT_EQ(::symlink((root_ + "/a").c_str(), (root_ + "/link").c_str()), 0);
  EXPECT_EQ(makeDirectory(root_ + "/link"), DirectoryStatus::kExisted);
  std::ofstream(root_ + "/f") << "x";
  EXPECT_EQ(makeDirectory(root_ + "/f"), DirectoryStatus::kFailed);
  // Here the level above exists but is a file, which counts as a failure and not as a missing
  // parent.
  EXPECT_EQ(makeDirectory(root_ + "/f/g"), DirectoryStatus::kFailed);
}

TEST_F(FileSystemTest, ExclusiveCreateReportsWhatStandsThere) {
  OutputFile first;
  EXPECT_TRUE(first.createNew(root_ + "/x.qef"));
  first.writeContent("abc");
  first.close();
  OutputFile second;
  // Existing content is not an error for createNew: it answers false and raises nothing.
  EXPECT_FALSE(second.createNew(root_ + "/x.qef"));
  EXPECT_TRUE(isRegularFile(root_ + "/x.qef"));
  EXPECT_FALSE(isRegularFile(root_));
}

TEST_F(FileSystemTest, ReplacingLeavesExactlyTheNewContent) {
  const std::string path = root_ + "/r.qef";
  // Each round replaces what the previous one left: 25 bytes, then 3, then none, then 24.
  // Shrinking would show a tail that was not cut, and the empty content shows that the cut does
  // not depend on a write.
  for (const char* content : {"a much longer old content", "new", "", "grown beyond the old one"}) {
    OutputFile file;
    file.createOrTruncate(path);
    file.writeContent(content);
    // Closed before the file is read back, so the comparison sees the finished file.
    file.close();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  }
}

TEST_F(FileSystemTest, TruncatingADirectoryRaises) {
  OutputFile file;
  EXPECT_ANY_THROW(file.createOrTruncate(root_));
}

TEST_F(FileSystemTest, ModificationTimeIsSetByDescriptorAndByPath) {
  const std::string path = root_ + "/t.qef";
  OutputFile file;
  file.createOrTruncate(path);
  file.setModificationTime(1'000'000'000);
  file.close();
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1'000'000'000);
  EXPECT_TRUE(setModificationTime(path, 1'100'000'000));
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1'100'000'000);
  EXPECT_FALSE(setModificationTime(root_ + "/missing", 1));
}

}  // namespace
}  // namespace quill::platform
