/*
 * Checks that a file is written under a name beside its target and takes the target's place only
 * when moved, so that a refused move leaves the old text. The object is driven through create,
 * write or an outside writer on path(), then moveIntoPlace or discard, and writeFileWhole is held
 * to the same rules in one call. Most checks look at two things: the target's text, and the
 * directory's entries, where a file left behind would show.
 */
#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "platform/tree_files.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/temp_dir.h"

namespace quill::platform {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller's next step. Text already there is replaced.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override { selectCodePage(); }
  test::TempDir dir_;
  // Built after dir_, which is declared first, since it joins a name to that directory's path.
  // Only the path exists at this point; a test that wants a file there writes it.
  const std::string target_ = dir_ / "lib.qfl";
};

TEST_F(ReplacementFileTest, TheNewFileTakesTheTargetsPlaceOnlyWhenMoved) {
  writeFile(target_, "old");
  ReplacementFile file;
  ASSERT_EQ(file.create(target_), 0);
  EXPECT_EQ(file.path().rfind(target_ + ".", 0), 0u) << file.path();
  ASSERT_EQ(file.write({"ne", "", "w"}), 0);
  EXPECT_EQ(contents(target_), "old");
  EXPECT_EQ(dir_.entries().size(), 2u);

  ASSERT_EQ(file.moveIntoPlace(true), 0);
  EXPECT_EQ(contents(target_), "new");
  // After the move the object must no longer hold on to the file: this discard would otherwise
  // take away the target that was just put in place.
  file.discard();
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
}

TEST_F(ReplacementFileTest, ClosedItKeepsItsNameForAnotherWriterAndStillSyncs) {
  ReplacementFile file;
  ASSERT_EQ(file.create(target_), 0);
  ASSERT_EQ(file.close(), 0);
  writeFile(file.path(), "written by name");
  EXPECT_EQ(file.sync(), 0);
  ASSERT_EQ(file.moveIntoPlace(true), 0);
  EXPECT_EQ(contents(target_), "written by name");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
}

TEST_F(ReplacementFileTest, WithoutReplaceAnythingAtTheTargetStays) {
  writeFile(target_, "old");
  {
    ReplacementFile file;
    ASSERT_EQ(file.create(target_), 0);
    ASSERT_EQ(file.write({"new"}), 0);
    EXPECT_NE(file.moveIntoPlace(false), 0);
    EXPECT_EQ(contents(target_), "old");
  }
  // What was not moved goes with the object.
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});

  EXPECT_NE(writeFileWhole(target_, {"new"}, false), 0);
  EXPECT_EQ(contents(target_), "old");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
}

// With and without replacing.
class DirectoryAtTheTarget : public ReplacementFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectoryAtTheTarget, IsNeverReplaced) {
  const bool replace = GetParam();
  std::filesystem::create_directory(target_);
  writeFile(target_ + "/inside", "kept");
  ReplacementFile file;
  // Succeeds even here, since the new file gets a name beside the target; the refusal comes with
  // the move.
  ASSERT_EQ(file.create(target_), 0);
  EXPECT_NE(file.moveIntoPlace(replace), 0);
  file.discard();
  EXPECT_NE(writeFileWhole(target_, {"new"}, replace), 0);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
  EXPECT_EQ(contents(target_ + "/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Replace, DirectoryAtTheTarget, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Replacing" : "NotReplacing");
                         });

TEST_F(ReplacementFileTest, WritesAFileWholeWithOrWithoutReplacing) {
  ASSERT_EQ(writeFileWhole(target_, {"first", " ", "text"}, false), 0);
  EXPECT_EQ(contents(target_), "first text");
  ASSERT_EQ(writeFileWhole(target_, {"second"}, true), 0);
  EXPECT_EQ(contents(target_), "second");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
}

// 2021-03-04 09:14:50 as an MS-DOS date and time.
constexpr uint32_t kSomeDosTime = (4 + 32 * 3 + 512 * 41) << 16 | (25 + 32 * 14 + 2048 * 9);

bool datedAt(const std::string& path, uint32_t dosDateTime) {
  ExistingFile file;
  return readExistingFile(path, file) == 0 && hasModificationTime(file, dosDateTime);
}

TEST_F(ReplacementFileTest, AWholeFileIsDatedBeforeItTakesItsPlace) {
  ASSERT_EQ(writeFileWhole(target_, {"first"}, false, kSomeDosTime), 0);
  EXPECT_TRUE(datedAt(target_, kSomeDosTime));
  // Two seconds later.
  ASSERT_EQ(writeFileWhole(target_, {"second"}, true, kSomeDosTime + 1), 0);
  EXPECT_EQ(contents(target_), "second");
  // The lowest five bits count seconds in steps of two, so adding 1 turns 25 into 26, or 50
  // seconds into 52.
  EXPECT_TRUE(datedAt(target_, kSomeDosTime + 1));
  // The time argument is left out here. The check below compares with the date of the file being
  // replaced, so it also shows that the old date is not carried over.
  ASSERT_EQ(writeFileWhole(target_, {"undated"}, true), 0);
  EXPECT_FALSE(datedAt(target_, kSomeDosTime + 1)) << "0 leaves the time of the writing";

  ReplacementFile file;
  ASSERT_EQ(file.create(dir_ / "moved.qef"), 0);
  ASSERT_EQ(file.write({"x"}), 0);
  // Given after the last write and before the move, so the file already has its date when it
  // appears under the target's name.
  file.setModificationTime(kSomeDosTime);
  ASSERT_EQ(file.moveIntoPlace(false), 0);
  EXPECT_TRUE(datedAt(dir_ / "moved.qef", kSomeDosTime));
}

TEST_F(ReplacementFileTest, NothingIsMadeWhereTheDirectoryIsMissing) {
  ReplacementFile file;
  EXPECT_EQ(file.create(dir_ / "missing/lib.qfl"), test::kPathNotFound);
  EXPECT_EQ(file.path(), "");
  EXPECT_EQ(writeFileWhole(dir_ / "missing/lib.qfl", {"x"}, true), test::kPathNotFound);
  EXPECT_EQ(file.create(""), test::kPathNotFound);
  EXPECT_TRUE(dir_.entries().empty());
}

#ifndef _WIN32
TEST_F(ReplacementFileTest, TheFileGetsTheModeOfAnyNewFile) {
  // The expected mode is 0666 with the mask's bits taken out: 0666 & ~027 is 0640. A file made
  // private to its owner, 0600, would fail the checks.
  const mode_t saved = ::umask(027);
  ReplacementFile file;
  // The mask belongs to the whole process, so the results are kept and checked only after it is
  // restored; an ASSERT that returned earlier would leave 027 in force for later tests.
  const int created = file.create(target_);
  const int written = writeFileWhole(dir_ / "whole.stm", {"x"}, true);
  ::umask(saved);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(written, 0);
  struct stat status {};
  ASSERT_EQ(::stat(file.path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  ASSERT_EQ(::stat((dir_ / "whole.stm").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Two runs writing one target at once share the fixed name beside it: the
// second removes the first's file and makes its own. The first must then
// neither move the second's half-written file over the target nor remove
// it, and the target keeps its old text.
TEST_F(ReplacementFileTest, AFileThatAnotherRunMadeUnderTheNameIsNeverMovedOrRemoved) {
  writeFile(target_, "old");
  ReplacementFile first;
  ASSERT_EQ(first.create(target_), 0);
  ASSERT_EQ(first.write({"first run's whole text"}), 0);
  ReplacementFile second;
  ASSERT_EQ(second.create(target_), 0);
  ASSERT_EQ(second.path(), first.path());
  ASSERT_EQ(second.write({"second's ha"}), 0);

  // The name exists, but the file under it is the second's, so the move is refused with EBUSY
  // instead of going by the name alone.
  EXPECT_EQ(first.moveIntoPlace(true), EBUSY);
  first.discard();
  EXPECT_EQ(contents(target_), "old");
  ASSERT_EQ(second.write({"lf"}), 0);
  ASSERT_EQ(second.moveIntoPlace(true), 0);
  EXPECT_EQ(contents(target_), "second's half");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"lib.qfl"});
}
#endif

// A target whose last level leaves no room for the suffix, and the hidden
// name that stands in for it beside the target.
struct LongLevel {
  const char* label;
  std::string name;
  // What follows the leading dot of the hidden name: the target's extension when it is short,
  // "tmp" when there is none or it is too long.
  std::string stem;
};
// Named in test listings by its label, not by its bytes.
void PrintTo(const LongLevel& c, std::ostream* out) { *out << c.label; }

class ReplacementFileLongLevelTest : public ReplacementFileTest,
                                     public ::testing::WithParamInterface<LongLevel> {};

TEST_P(ReplacementFileLongLevelTest, FallsBackToAShortHiddenNameBeside) {
  const std::string target = dir_ / GetParam().name;
  // Probes whether Windows takes so long a path; when kOnWindows is false, nothing is opened.
  if (test::kOnWindows && !std::ofstream(target)) {
    GTEST_SKIP() << "the system takes no path of " << target.size() << " characters";
  }
  // The probe may have made the target, and moveIntoPlace(false) below refuses an existing one.
  // Removing a path that is not there is no error.
  std::filesystem::remove(target);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), 0);
  EXPECT_EQ(std::filesystem::path(file.path()).parent_path(), std::filesystem::path(target).parent_path());
  EXPECT_EQ(baseName(file.path()).rfind("." + GetParam().stem, 0), 0u) << file.path();
  ASSERT_EQ(file.write({"whole"}), 0);
  ASSERT_EQ(file.moveIntoPlace(false), 0);
  EXPECT_EQ(contents(target), "whole");

  ASSERT_EQ(writeFileWhole(target, {"again"}, true), 0);
  EXPECT_EQ(contents(target), "again");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{GetParam().name});
}

// The names are 254, 254, 255 and 254 bytes long. With the usual limit of 255 bytes for a level, a
// dot alone would fill up the 254-byte ones, so no suffix fits after it.
INSTANTIATE_TEST_SUITE_P(Names, ReplacementFileLongLevelTest,
                         ::testing::Values(LongLevel{"Library", std::string(250, 'n') + ".qfl", "qfl"},
                                           LongLevel{"StoredObject", std::string(250, 'n') + ".stm", "stm"},
                                           LongLevel{"NoExtension", std::string(255, 'n'), "tmp"},
                                           LongLevel{"LongExtension", "a." + std::string(252, 'e'), "tmp"}),
                         [](const ::testing::TestParamInfo<LongLevel>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace quill::platform
