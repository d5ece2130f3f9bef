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
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(CommandLine, WrongArgumentCountPrintsUsageAndTouchesNothing) {
  // "lib.qfl" does not exist: a tool that opened it would fail with status 1.
  const std::vector<std::vector<std::string>> argumentLists = {
      {},
      {"lib.qfl"},
      {"lib.qfl", "out", "*", "/d", "extra"},
      {"lib.qfl", "out", "*", "/d", "extra", "more"},
  };
  for (const auto& args : argumentLists) {
    SCOPED_TRACE(testing::PrintToString(args));
    TempDir dir;
    RunResult run = runQuillsep(args, {.cwd = dir.path()});
    EXPECT_EQ(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(snapshotTree(dir.path()), IsEmpty());
  }
}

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

// One library, two entries, "Calc" and "Sum", both in group "G".
struct OptionCase {
  std::vector<std::string> args;   // after "lib.qfl out"
  std::vector<std::string> files;  // every file and directory below out/
  std::string out;
};

TEST(CommandLine, PositionalArgumentsAndOptionLetters) {
  const std::string both = extracted("out/G/Calc.qef") + extracted("out/G/Sum.qef");
  const std::string flat = extracted("out/Calc.qef") + extracted("out/Sum.qef");
  const std::vector<std::string> dirAndStm = {"G/", "G/Calc.qef", "G/Calc.qef.stm", "G/Sum.qef",
                                              "G/Sum.qef.stm"};
  const std::vector<OptionCase> cases = {
      {{}, {"Calc.qef", "Sum.qef"}, flat},
      // Three arguments: the third is a pattern even when it looks like an
      // option, and these match no name.
      {{"/d"}, {}, ""},
      {{"/o"}, {}, ""},
      {{"*", "/do"}, dirAndStm, both},
      {{"*", "/od"}, dirAndStm, both},
      {{"*", "od"}, dirAndStm, both},
      {{"*", "do"}, dirAndStm, both},
      {{"*", "DO"}, dirAndStm, both},
      {{"*", "old"}, dirAndStm, both},
      {{"*", "/d"}, {"G/", "G/Calc.qef", "G/Sum.qef"}, both},
      {{"*", "/D"}, {"G/", "G/Calc.qef", "G/Sum.qef"}, both},
      {{"*", "/o"}, {"Calc.qef", "Calc.qef.stm", "Sum.qef", "Sum.qef.stm"}, flat},
      {{"*", "/x"}, {"Calc.qef", "Sum.qef"}, flat},
      {{"*", ""}, {"Calc.qef", "Sum.qef"}, flat},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    writeLibrary(dir / "lib.qfl", {function("Calc", "c", "G"), function("Sum", "s", "G")});
    std::vector<std::string> args = {"lib.qfl", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = runQuillsep(args, {.cwd = dir.path()});
    EXPECT_EQ(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray(c.files));
  }
}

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
