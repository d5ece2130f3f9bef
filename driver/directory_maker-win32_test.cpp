#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/directory_maker.h"
#include "platform/text_codec.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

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
  // One maker through the cases in this order: each finds what the ones
  // before it made.
  DirectoryMaker maker;
  for (const auto& c : cases) {
    EXPECT_TRUE(maker.ensure(root_ + c.dir)) << c.dir;
    EXPECT_TRUE(std::filesystem::is_directory(root_ + c.exists)) << c.dir;
  }
  // The drive's root exists and cannot be made.
  EXPECT_TRUE(maker.ensure(root_.substr(0, 3)));
}

// The directory part of a name "x:y" ends at its colon; below a missing
// level it names nothing that making that level could help.
class ImpossibleDirectory : public DirectoryMakerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImpossibleDirectory, AFileOrAnImpossibleNameAtAnyLevelIsAFailure) {
  std::ofstream(root_ + "\\f") << "x";
  DirectoryMaker maker;
  EXPECT_FALSE(maker.ensure(root_ + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Directories, ImpossibleDirectory,
                         ::testing::Values("\\f\\", "\\f\\g\\h\\", "\\missing\\..\\f\\g\\", "\\m\\x:"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return test::caseName(info.param, info.index);
                         });

// A path that ends in a colon is its own directory part: below a missing
// level nothing above it is made, and the walk ends.
struct ColonEndCase {
  const char* what;
  const char* dir;      // below the temporary directory
  const char* missing;  // a level above it that stays missing
};
QUILL_PRINTS_AS_ITS_WHAT(ColonEndCase)

const ColonEndCase kColonEndCases[] = {
    {"a function x:y", "\\m\\x:", "\\m"},
    {"a function m/x:y, m missing too", "\\n\\m/x:", "\\n"},
    {"a group x:y, the walk going up to x:", "\\p\\x:y\\", "\\p"},
};

class ColonEnd : public DirectoryMakerTest, public ::testing::WithParamInterface<ColonEndCase> {};

TEST_P(ColonEnd, StopsWhereTheDirectoryPartIsThePathItself) {
  DirectoryMaker maker;
  EXPECT_FALSE(maker.ensure(root_ + GetParam().dir));
  EXPECT_FALSE(std::filesystem::exists(root_ + GetParam().missing));
}

INSTANTIATE_TEST_SUITE_P(Directories, ColonEnd, ::testing::ValuesIn(kColonEndCases), test::CaseName());

TEST_F(DirectoryMakerTest, ADriveThatIsNotThereIsAFailure) {
  const DWORD drives = ::GetLogicalDrives();
  char letter = 'Z';
  while (letter >= 'D' && (drives & (1u << (letter - 'A'))) != 0) --letter;
  if (letter < 'D') GTEST_SKIP() << "every drive letter from D: to Z: is in use";
  // A PathName that names a drive, "Q:", gives the directory part "Q:\".
  DirectoryMaker maker;
  EXPECT_FALSE(maker.ensure(std::string(1, letter) + ":\\")) << letter;
}

}  // namespace
}  // namespace quill
