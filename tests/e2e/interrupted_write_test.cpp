// Runs stopped in the middle of writing a file that replaces its target,
// with the preloaded pause double holding them at a known moment: what is
// left beside the target. quillpack interrupted by SIGINT, SIGTERM or
// SIGHUP while it writes the library leaves nothing but the old library;
// a run killed outright, and quillsep killed between naming a replacing
// ".stm" and renaming it over the old one, leave a file of the tool's own
// name, which the next run that writes that target removes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/paused_run.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Runs `program` stopped where `pause` says, calling `atPause` there.
RunResult runPausedIn(const TempDir& work, const std::string& program, const std::vector<std::string>& args,
                      const PausePoint& pause, const std::function<void(pid_t)>& atPause,
                      const std::string& answers = "") {
  const std::string scratch = work.makeDir("signals");
  RunResult run = runPaused(program, args, {.cwd = work.path(), .stdinBytes = answers, .timeoutSeconds = 30},
                            pause, scratch, atPause);
  std::filesystem::remove_all(scratch);
  return run;
}

struct SignalCase {
  const char* what;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.what; }

class InterruptedPack : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptedPack, LeavesTheOldLibraryAndNoTemporary) {
  QUILL_ONLY_ON(System::kLinux, "signals, and a library preloaded in front of the C library");
  const int signal = GetParam().signal;
  TempDir work;
  work.makeDir("tree");
  writeFileBytes(work / "tree/a.qef", "a");
  writeFileBytes(work / "tree/b.qef", "b");
  writeFileBytes(work / "lib.qfl", "the old library");
  bool temporaryThere = false;
  const RunResult run = runPausedIn(work, quillpackPath(), {"lib.qfl", "tree"},
                                    {"QUILL_PAUSE_OPEN", "tree/b.qef"}, [&](pid_t pid) {
                                      temporaryThere = pathExists(work / "lib.qfl.quill-partial");
                                      ::kill(pid, signal);
                                    });
  EXPECT_TRUE(temporaryThere) << "the library was being written beside its target";
  EXPECT_EQ(run.termSignal, signal) << run.describe();
  EXPECT_THAT(entryNames(work.path()), UnorderedElementsAre("tree", "lib.qfl"));
  EXPECT_EQ(readFileBytes(work / "lib.qfl"), "the old library");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedPack,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.what);
                         });

TEST(InterruptedWrite, LibraryLeftByAKilledPackIsRemovedByTheNextPack) {
  QUILL_ONLY_ON(System::kLinux, "signals, and a library preloaded in front of the C library");
  TempDir work;
  work.makeDir("tree");
  writeFileBytes(work / "tree/a.qef", "a");
  writeFileBytes(work / "tree/b.qef", "b");
  runPausedIn(work, quillpackPath(), {"lib.qfl", "tree"}, {"QUILL_PAUSE_OPEN", "tree/b.qef"},
              [](pid_t pid) { ::kill(pid, SIGKILL); });
  ASSERT_THAT(entryNames(work.path()), UnorderedElementsAre("tree", "lib.qfl.quill-partial"))
      << "a kill cannot be handled: the temporary stays, under the tool's own name";

  const RunResult again = runQuillpack({"lib.qfl", "tree"}, {.cwd = work.path()});
  ASSERT_EQ(again.exitStatus, 0) << again.describe();
  EXPECT_THAT(entryNames(work.path()), UnorderedElementsAre("tree", "lib.qfl"));
  EXPECT_EQ(readLibrary(work / "lib.qfl").size(), 2u);
}

// Whether the old ".stm" and its ".qef" are removed by hand after the kill,
// so that the next run writes them new instead of replacing them.
class StoredObjectLeftAtItsRename : public ::testing::TestWithParam<bool> {};

TEST_P(StoredObjectLeftAtItsRename, IsRemovedByTheNextRunThatWritesIt) {
  QUILL_ONLY_ON(System::kLinux, "signals, and a library preloaded in front of the C library");
  TempDir work;
  writeLibrary(work / "lib.qfl", {function("Calc", "new text"), function("Trim", "t")});
  const RunResult first = runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = work.path()});
  ASSERT_EQ(first.exitStatus, 0) << first.describe();
  const std::string oldStm = readFileBytes(work / "out/Calc.qef.stm");
  writeLibrary(work / "lib.qfl", {function("Calc", "newer text"), function("Trim", "t")});

  // Killed where the replacing ".stm" has a name and has not yet taken the
  // old one's place: the old one stays whole, the new one has the tool's
  // own name beside it.
  runPausedIn(
      work, quillsepPath(), {"lib.qfl", "out", "*", "/o"}, {"QUILL_PAUSE_RENAME", "out/Calc.qef.stm"},
      [](pid_t pid) { ::kill(pid, SIGKILL); }, "A\n");
  EXPECT_EQ(readFileBytes(work / "out/Calc.qef.stm"), oldStm);
  ASSERT_TRUE(pathExists(work / "out/Calc.qef.stm.quill-partial"));
  if (GetParam()) {
    std::filesystem::remove(work / "out/Calc.qef.stm");
    std::filesystem::remove(work / "out/Calc.qef");
  }

  const RunResult again =
      runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = work.path(), .stdinBytes = "A\n"});
  ASSERT_EQ(again.exitStatus, 0) << again.describe();
  EXPECT_THAT(entryNames(work / "out"),
              UnorderedElementsAreArray({"Calc.qef", "Calc.qef.stm", "Trim.qef", "Trim.qef.stm"}));
  EXPECT_NE(readFileBytes(work / "out/Calc.qef.stm"), oldStm);
}

INSTANTIATE_TEST_SUITE_P(InterruptedWrite, StoredObjectLeftAtItsRename, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("OldFilesRemovedMeanwhile")
                                             : std::string("OldFilesStill");
                         });

}  // namespace
}  // namespace quill::e2e
