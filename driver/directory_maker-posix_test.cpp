/*
 * Makes directories below a temporary one and checks with stat what exists afterwards, or that a
 * file in the way gives false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "driver/directory_maker.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

class DirectoryMakerTest : public ::testing::Test {
 protected:
  bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  test::TempDir dir_;
  const std::string root_ = dir_.path();
};

TEST_F(DirectoryMakerTest, MakesEveryMissingLevelWhateverTheSeparators) {
  DirectoryMaker maker;
  EXPECT_TRUE(maker.ensure(root_ + "/a//b/c/"));
  EXPECT_TRUE(isDirectory(root_ + "/a/b/c"));
  // The doubled separator made the first call's key differ from this one, so the existing
  // directory is looked at again, not remembered.
  EXPECT_TRUE(maker.ensure(root_ + "/a/b/c"));
  // The missing x is made on the way, since x/.. resolves only once x exists.
  EXPECT_TRUE(maker.ensure(root_ + "/a/x/../y/"));
  EXPECT_TRUE(isDirectory(root_ + "/a/y"));
  EXPECT_TRUE(maker.ensure("/"));
}

TEST_F(DirectoryMakerTest, AFileInTheWayAtAnyLevelIsAFailure) {
  std::ofstream(root_ + "/f") << "x";
  DirectoryMaker maker;
  EXPECT_FALSE(maker.ensure(root_ + "/f/"));
  EXPECT_FALSE(maker.ensure(root_ + "/f/g/h/"));
  EXPECT_FALSE(maker.ensure(root_ + "/missing/../f/g/"));
}

}  // namespace
}  // namespace quill
