// Standard output or input that fails: the run ends with status 1 and a
// "ConsoleError" report on standard error, never silently with status 0 and
// never by a signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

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

struct OutputFailureCase {
  const char* what;
  StdoutMode mode;
  std::string path;
  std::optional<OnlyOn> only;
};
QUILL_PRINTS_AS_ITS_WHAT(OutputFailureCase)

const OutputFailureCase kOutputFailures[] = {
    {"a full device", StdoutMode::kPath, "/dev/full", OnlyOn{System::kLinux, "the full device /dev/full"}},
    {"a pipe whose reader is gone", StdoutMode::kClosedPipe, "", std::nullopt},
};

// Standard output that fails in one way, a case of its own for each.
class LostOutput : public ::testing::TestWithParam<OutputFailureCase> {
 protected:
  void SetUp() override { QUILL_ONLY_ON(GetParam().only); }

  RunOptions failingOutput(const TempDir& dir, std::string answers = "") const {
    return {.cwd = dir.path(),
            .stdinBytes = std::move(answers),
            .stdoutMode = GetParam().mode,
            .stdoutPath = GetParam().path};
  }
};

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutput, ::testing::ValuesIn(kOutputFailures), test::CaseName());

TEST_P(LostOutput, ProgressOutputEndsWithStatusOne) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  RunResult run = runQuillsep({"lib.qfl", "out"}, failingOutput(dir));
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
  // A file written before the failure showed stays as it is.
  if (pathExists(dir / "out/A.qef")) {
    EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "a");
  }
}

TEST_P(LostOutput, UsageTextEndsWithStatusOne) {
  TempDir dir;
  RunResult run = runQuillsep({}, failingOutput(dir));
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
}

// quillpack's progress lines go the same way: output that was lost ends
// the run before the library takes its name, and never by a signal.
TEST_P(LostOutput, QuillpackWritesNoLibraryWhenItsOutputIsLost) {
  TempDir dir;
  dir.makeDir("tree");
  writeFileBytes(dir / "tree/A.qef", "a");
  RunResult run = runQuillpack({"lib.qfl", "tree"}, failingOutput(dir));
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, ::testing::StartsWith("Cannot write to standard output"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"tree"});
}

TEST_P(LostOutput, QuestionThatCannotBeShownIsNotAnswered) {
  // The question is flushed before its answer is read; when that fails the
  // run ends there, even though an answer is waiting.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "new"), function("B", "b")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/A.qef", "old");
  RunResult run = runQuillsep({"lib.qfl", "out"}, failingOutput(dir, "Y\n"));
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "old");
  EXPECT_FALSE(pathExists(dir / "out/B.qef"));
}

TEST(ConsoleFailure, UnreadableInputEndsWithStatusOne) {
  // A directory as standard input: reading fails, which is not the end of input.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "new"), function("B", "b")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/A.qef", "old");
  RunResult run = runQuillsep({"lib.qfl", "out"},
                              {.cwd = dir.path(), .stdinMode = StdinMode::kPath, .stdinPath = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, overwriteQuestion("out/A.qef"));
  EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "old");
  EXPECT_FALSE(pathExists(dir / "out/B.qef"));
}

}  // namespace
}  // namespace quill::e2e
