#include "file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quill::platform {
namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quill-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  std::string root_;
};

TEST_F(FileSystemTest, CreatesEveryMissingLevelAndAcceptsExistingOnes) {
  const std::string deep = root_ + "/a//b/c/";
  EXPECT_TRUE(createDirectories(deep));
  EXPECT_TRUE(createDirectories(deep));
  struct stat info;
  ASSERT_EQ(::stat((root_ + "/a/b/c").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(FileSystemTest, AFileInTheWayIsAFailure) {
  std::ofstream(root_ + "/f") << "x";
  EXPECT_FALSE(createDirectories(root_ + "/f/"));
  EXPECT_FALSE(createDirectories(root_ + "/f/g/h/"));
}

TEST_F(FileSystemTest, ExclusiveCreateReportsWhatStandsThere) {
  OutputFile first;
  EXPECT_TRUE(first.createNew(root_ + "/x.qef"));
  first.writeAll("abc");
  first.close();
  OutputFile second;
  EXPECT_FALSE(second.createNew(root_ + "/x.qef"));
  EXPECT_TRUE(isRegularFile(root_ + "/x.qef"));
  EXPECT_FALSE(isRegularFile(root_));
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
