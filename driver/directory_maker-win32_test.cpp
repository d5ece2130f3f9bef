#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "directory_maker.h"
#include "temp_dir.h"
#include "text_codec.h"

namespace quill {
namespace {

// Levels are separated by backslashes below a drive: the temporary
// directory's own path begins with one ("C:\").
class DirectoryMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::selectCodePage();
    ASSERT_EQ(root_.substr(1, 2), ":\\") << root_;
  }
  test::TempDir dir_;
  const std::string root_ = dir_.path();
};

TEST_F(DirectoryMakerTest, MakesEveryMissingLevelBelowADrive) {
  const struct {
    const char* dir;     // below the temporary directory
    const char* exists;  // a directory that is there afterwards
  } cases[] = {
      {"\\a\\\\b\\c\\", "\\a\\b\\c"},  // repeated and final separators
      {"\\a\\b\\c", "\\a\\b\\c"},      // made before, without the final one
      {"\\a\\x\\..\\y\\", "\\a\\y"},   // ".." read as the system reads it
      {"\\s/t\\", "\\s\\t"},           // the system reads "/" as a separator too
  };
  DirectoryMaker maker;
  for (const auto& c : cases) {
    EXPECT_TRUE(maker.ensure(root_ + c.dir)) << c.dir;
    EXPECT_TRUE(std::filesystem::is_directory(root_ + c.exists)) << c.dir;
  }
  // The drive's root exists and cannot be made.
  EXPECT_TRUE(maker.ensure(root_.substr(0, 3)));
}

TEST_F(DirectoryMakerTest, AFileOrAnImpossibleNameAtAnyLevelIsAFailure) {
  std::ofstream(root_ + "\\f") << "x";
  DirectoryMaker maker;
  // The directory part of a name "x:y" ends at its colon; below a missing
  // level it names nothing that making that level could help.
  for (const char* dir : {"\\f\\", "\\f\\g\\h\\", "\\missing\\..\\f\\g\\", "\\m\\x:"}) {
    EXPECT_FALSE(maker.ensure(root_ + dir)) << dir;
  }
}

}  // namespace
}  // namespace quill
