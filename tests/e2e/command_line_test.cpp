// The argument count, the usage text, the positional arguments and the
// option letters, seen from outside: what a run prints and writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct CountCase {
  const char* what;
  std::vector<std::string> args;
};
QUILL_PRINTS_AS_ITS_WHAT(CountCase)

// "lib.qfl" does not exist: a tool that opened it would fail with status 1.
const CountCase kWrongCounts[] = {
    {"no arguments", {}},
    {"one argument", {"lib.qfl"}},
    {"five arguments", {"lib.qfl", "out", "*", "/d", "extra"}},
    {"six arguments", {"lib.qfl", "out", "*", "/d", "extra", "more"}},
};

class WrongArgumentCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(WrongArgumentCount, PrintsUsageAndTouchesNothing) {
  TempDir dir;
  RunResult run = runQuillsep(GetParam().args, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(snapshotTree(dir.path()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, WrongArgumentCount, ::testing::ValuesIn(kWrongCounts),
                         test::CaseName());

TEST(CommandLine, UsageNamesTheToolWhateverTheProgramFileIsCalled) {
  TempDir dir;
  const std::filesystem::path copy = copyOfQuillsep(dir.path());
  const std::filesystem::path renamed =
      std::filesystem::path(copy).replace_filename("renamed-tool").replace_extension(copy.extension());
  std::filesystem::rename(copy, renamed);
  RunResult run = runTargetProgram(renamed, {}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, kUsage);
}

TEST(CommandLine, UsageNamesTheToolWhateverArgvZeroSays) {
  QUILL_ONLY_ON(System::kLinux, "argv[0] apart from the program file (wine makes it from the file's path)");
  TempDir dir;
  RunResult run = runQuillsep({}, {.cwd = dir.path(), .argv0 = "/somewhere/renamed-tool"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, kUsage);
}

// Three arguments: the third is a pattern even when it looks like an option.
// The pattern "/d" takes only "x/dy", whose file is out/x/dy.qef.
TEST(CommandLine, ThirdArgumentIsAPatternEvenWhenItLooksLikeAnOption) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c", "G"), function("x/dy", "d", "G")});
  // A "/" in a name ends no directory part on Windows, where the directory
  // must be there already; on Linux the run makes it.
  if (targetSystem() == System::kWindows) dir.makeDir("out/x");
  RunResult run = runQuillsep({"lib.qfl", "out", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(AsShown{shownPath("out/") + "x/dy.qef"}));
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"x/", "x/dy.qef"}));
  EXPECT_EQ(readFileBytes(dir / "out/x/dy.qef"), "d");
}

// What a run of the library below reports: nothing, both files in out/,
// or both in out/G/.
enum class Extracted { kNothing, kFlat, kInGroup };

// One library, two entries, "Calc" and "Sum", both in group "G".
struct OptionCase {
  const char* what;
  std::vector<std::string> args;   // after "lib.qfl out"
  std::vector<std::string> files;  // every file and directory below out/
  Extracted out;
};
QUILL_PRINTS_AS_ITS_WHAT(OptionCase)

const std::vector<std::string> kDirAndStm = {"G/", "G/Calc.qef", "G/Calc.qef.stm", "G/Sum.qef",
                                             "G/Sum.qef.stm"};

const OptionCase kOptionCases[] = {
    {"no pattern", {}, {"Calc.qef", "Sum.qef"}, Extracted::kFlat},
    // Three arguments: the third is a pattern even when it looks like an
    // option, and these match no name.
    {"the pattern /d", {"/d"}, {}, Extracted::kNothing},
    {"the pattern /o", {"/o"}, {}, Extracted::kNothing},
    {"/do", {"*", "/do"}, kDirAndStm, Extracted::kInGroup},
    {"/od", {"*", "/od"}, kDirAndStm, Extracted::kInGroup},
    {"od without the slash", {"*", "od"}, kDirAndStm, Extracted::kInGroup},
    {"do without the slash", {"*", "do"}, kDirAndStm, Extracted::kInGroup},
    {"DO in capitals", {"*", "DO"}, kDirAndStm, Extracted::kInGroup},
    {"old, a letter of no option among them", {"*", "old"}, kDirAndStm, Extracted::kInGroup},
    {"/d", {"*", "/d"}, {"G/", "G/Calc.qef", "G/Sum.qef"}, Extracted::kInGroup},
    {"/D", {"*", "/D"}, {"G/", "G/Calc.qef", "G/Sum.qef"}, Extracted::kInGroup},
    {"/o", {"*", "/o"}, {"Calc.qef", "Calc.qef.stm", "Sum.qef", "Sum.qef.stm"}, Extracted::kFlat},
    {"/x, no option's letter", {"*", "/x"}, {"Calc.qef", "Sum.qef"}, Extracted::kFlat},
    {"an empty fourth argument", {"*", ""}, {"Calc.qef", "Sum.qef"}, Extracted::kFlat},
};

std::string extractedText(Extracted what) {
  switch (what) {
    case Extracted::kNothing:
      return "";
    case Extracted::kFlat:
      return extracted("out/Calc.qef") + extracted("out/Sum.qef");
    case Extracted::kInGroup:
      return extracted("out/G/Calc.qef") + extracted("out/G/Sum.qef");
  }
  return "";
}

class PositionalArguments : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PositionalArguments, AndOptionLettersDecideWhatIsWritten) {
  const OptionCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c", "G"), function("Sum", "s", "G")});
  std::vector<std::string> args = {"lib.qfl", "out"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult run = runQuillsep(args, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extractedText(c.out));
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray(c.files));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, PositionalArguments, ::testing::ValuesIn(kOptionCases),
                         test::CaseName());

TEST(CommandLine, StoredObjectFileSitsBesideTheSourceFile) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "body", "G")});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = dir.path()});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), "body");
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef.stm").substr(0, 4), "QSTM");
}

TEST(CommandLine, EmptyLibraryPrintsNothingAndCreatesNothing) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/do"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(treePaths(snapshotTree(dir.path())), ElementsAreArray({"lib.qfl"}));
}

TEST(CommandLine, RunThatAsksNothingNeedsNoStandardInput) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "body")});
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinMode = StdinMode::kClosed});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/Calc.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), "body");
}

TEST(CommandLine, AbsolutePathsAreUsedAsGiven) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "body", "G")});
  RunResult run =
      runQuillsep({systemAbsolutePath(dir / "lib.qfl"), systemAbsolutePath(dir / "out"), "*", "/d"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(systemAbsolutePath(dir / "out/G/Calc.qef")));
  EXPECT_EQ(readFileBytes(dir / "out/G/Calc.qef"), "body");
}

}  // namespace
}  // namespace quill::e2e
