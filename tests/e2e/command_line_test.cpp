// The argument count, the usage text, the positional arguments and the
// option letters, seen from outside: what a run prints and writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console_texts.h"
#include "library_file.h"
#include "process_runner.h"
#include "temp_dir.h"
#include "tree_snapshot.h"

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

TEST(CommandLine, UsageNamesTheToolWhateverTheProgramIsCalled) {
  TempDir dir;
  RunResult run = runQuillsep({}, {.cwd = dir.path(), .argv0 = "/somewhere/renamed-tool"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, kUsage);
}

// One library, two entries: "Calc" in group "G", and "x/dy" whose name
// matches the pattern "/d" (its slash is a separator, giving out/x/dy.qef).
struct OptionCase {
  std::vector<std::string> args;   // after "lib.qfl out"
  std::vector<std::string> files;  // every file and directory below out/
  std::string out;
};

TEST(CommandLine, PositionalArgumentsAndOptionLetters) {
  const std::string both = extracted("out/G/Calc.qef") + extracted("out/G/x/dy.qef");
  const std::vector<std::string> dirAndStm = {"G/",   "G/Calc.qef", "G/Calc.qef.stm",
                                              "G/x/", "G/x/dy.qef", "G/x/dy.qef.stm"};
  const std::vector<OptionCase> cases = {
      {{}, {"Calc.qef", "x/", "x/dy.qef"}, extracted("out/Calc.qef") + extracted("out/x/dy.qef")},
      // Three arguments: the third is a pattern even when it looks like an option.
      {{"/d"}, {"x/", "x/dy.qef"}, extracted("out/x/dy.qef")},
      {{"/o"}, {}, ""},
      {{"*", "/do"}, dirAndStm, both},
      {{"*", "/od"}, dirAndStm, both},
      {{"*", "od"}, dirAndStm, both},
      {{"*", "do"}, dirAndStm, both},
      {{"*", "DO"}, dirAndStm, both},
      {{"*", "old"}, dirAndStm, both},
      {{"*", "/d"}, {"G/", "G/Calc.qef", "G/x/", "G/x/dy.qef"}, both},
      {{"*", "/D"}, {"G/", "G/Calc.qef", "G/x/", "G/x/dy.qef"}, both},
      {{"*", "/o"},
       {"Calc.qef", "Calc.qef.stm", "x/", "x/dy.qef", "x/dy.qef.stm"},
       extracted("out/Calc.qef") + extracted("out/x/dy.qef")},
      {{"*", "/x"}, {"Calc.qef", "x/", "x/dy.qef"}, extracted("out/Calc.qef") + extracted("out/x/dy.qef")},
      {{"*", ""}, {"Calc.qef", "x/", "x/dy.qef"}, extracted("out/Calc.qef") + extracted("out/x/dy.qef")},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir dir;
    writeLibrary(dir / "lib.qfl", {function("Calc", "c", "G"), function("x/dy", "d", "G")});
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
  RunResult run = runQuillsep({dir / "lib.qfl", dir / "out", "*", "/d"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(dir / "out/G/Calc.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/G/Calc.qef"), "body");
}

}  // namespace
}  // namespace quill::e2e
