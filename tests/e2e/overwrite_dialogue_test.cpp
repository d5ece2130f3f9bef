// The console dialogue of a run: the overwrite question with its standing
// answers, and the two "Continue?[Y|N]" dialogues after a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

// Entries A, B, C, D in this order; A, B and D exist already, C does not.
struct OverwriteCase {
  std::string input;
  std::string out;          // with Q(x) the question and X(x) the progress line
  std::string overwritten;  // the letters whose file holds the new text afterwards
};

std::string q(char letter) { return overwriteQuestion(std::string("out/") + letter + ".qef"); }
std::string x(char letter) { return extracted(std::string("out/") + letter + ".qef"); }

TEST(OverwriteDialogue, AnswersAndStandingAnswers) {
  const std::vector<OverwriteCase> cases = {
      {"Y\nY\nY\n", q('A') + x('A') + q('B') + x('B') + x('C') + q('D') + x('D'), "ABCD"},
      {"y\nn\nn\n", q('A') + x('A') + q('B') + x('C') + q('D'), "AC"},
      {"y\r\n", q('A') + x('A') + q('B') + x('C') + q('D'), "AC"},
      {"A\n", q('A') + x('A') + x('B') + x('C') + x('D'), "ABCD"},
      {"a\n", q('A') + x('A') + x('B') + x('C') + x('D'), "ABCD"},
      {"N\nA\n", q('A') + q('B') + x('B') + x('C') + x('D'), "BCD"},
      {"O\n", q('A') + x('C'), "C"},
      {"o\n", q('A') + x('C'), "C"},
      {"n\no\n", q('A') + q('B') + x('C'), "C"},
      {"yes\ny\n", q('A') + q('B') + x('B') + x('C') + q('D'), "BC"},
      {"all\nY\n", q('A') + q('B') + x('B') + x('C') + q('D'), "BC"},
      {" y\ny \nY\n", q('A') + q('B') + x('C') + q('D') + x('D'), "CD"},
      {"\n\nY\n", q('A') + q('B') + x('C') + q('D') + x('D'), "CD"},
      {"", q('A') + q('B') + x('C') + q('D'), "C"},  // at the end of input: empty answers
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    TempDir dir;
    writeLibrary(dir / "lib.qfl", {function("A", "new A"), function("B", "new B"), function("C", "new C"),
                                   function("D", "new D")});
    dir.makeDir("out");
    for (const char* letter : {"A", "B", "D"}) {
      writeFileBytes(dir / ("out/" + std::string(letter) + ".qef"), "old");
    }
    RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = c.input});
    EXPECT_EQ(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    for (char letter : std::string("ABCD")) {
      bool fresh = c.overwritten.find(letter) != std::string::npos;
      EXPECT_EQ(readFileBytes(dir / (std::string("out/") + letter + ".qef")),
                fresh ? std::string("new ") + letter : std::string("old"))
          << letter;
    }
  }
}

// A front end that drives the tool through pipes answers only what it has
// seen; a question still held in the tool's buffer would hang the run.
TEST(OverwriteDialogue, EveryQuestionIsVisibleBeforeItsAnswerIsRead) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl",
               {function("A", "new A"), function("B", "new B", "Tools"), function("C", "new C")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/A.qef", "old");
  writeFileBytes(dir / "out/Tools", "a file where the directory should be");
  RunOptions options{
      .cwd = dir.path(), .dialogue = {{q('A'), "y\n"}, {kContinue, "y\n"}}, .timeoutSeconds = 30};
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, options);
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, q('A') + x('A') + dirFailure("out/Tools/") + x('C'));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "new A");
}

// The standing answer "all", typed as a user of the system ends a line, and
// sent only once the question is on the pipe.
TEST(OverwriteDialogue, StandingAnswerInTheSystemsLineEndGoesForTheRestOfTheRun) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "new c", "Math"), function("Sum", "new s", "Math")});
  const RunResult first = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  ASSERT_EQ(first.exitStatus, 0) << first.describe();
  writeFileBytes(dir / "out/Math/Calc.qef", "old c");
  writeFileBytes(dir / "out/Math/Sum.qef", "old s");
  const std::string question = overwriteQuestion("out/Math/Calc.qef");
  const RunResult second = runQuillsep(
      {"lib.qfl", "out", "*", "/d"},
      {.cwd = dir.path(), .dialogue = {{question, "a" + std::string(lineBreak())}}, .timeoutSeconds = 60});
  EXPECT_FALSE(second.timedOut) << second.describe();
  EXPECT_EQ(second.exitStatus, 0) << second.describe();
  EXPECT_EQ(second.out, question + extracted("out/Math/Calc.qef") + extracted("out/Math/Sum.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Math/Calc.qef"), "new c");
  EXPECT_EQ(readFileBytes(dir / "out/Math/Sum.qef"), "new s");
}

// Both failure dialogues, each over the answers that go on and those that
// stop; the entry after the failing one shows whether the run went on.
TEST(ContinueDialogue, AnswersDecideWhetherTheRunGoesOn) {
  struct Failure {
    const char* what;
    void (*prepare)(const TempDir&);
    std::string out;
  };
  const std::vector<Failure> failures = {
      {"a file stands where the group directory goes",
       [](const TempDir& dir) { writeFileBytes(dir / "out/Tools", "in the way"); }, dirFailure("out/Tools/")},
      {"a directory stands at the target path (no question is asked)",
       [](const TempDir& dir) { dir.makeDir("out/Tools/Bad.qef"); }, writeFailure("out/Tools/Bad.qef")},
  };
  struct Answer {
    std::string input;
    bool goesOn;
  };
  const std::vector<Answer> answers = {{"Y\n", true},    {"y\n", true},   {"y\r\n", true}, {"N\n", false},
                                       {"yes\n", false}, {" y\n", false}, {"\n", false},   {"", false}};
  for (const Failure& failure : failures) {
    for (const Answer& answer : answers) {
      SCOPED_TRACE(std::string(failure.what) + ", answer \"" + answer.input + "\"");
      TempDir dir;
      writeLibrary(dir / "lib.qfl", {function("Bad", "bad", "Tools"), function("Next", "next")});
      dir.makeDir("out");
      failure.prepare(dir);
      RunResult run =
          runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path(), .stdinBytes = answer.input});
      EXPECT_EQ(run.exitStatus, 0) << run.describe();
      EXPECT_EQ(run.out, failure.out + (answer.goesOn ? extracted("out/Next.qef") : ""));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(pathExists(dir / "out/Next.qef"), answer.goesOn);
    }
  }
}

TEST(ContinueDialogue, EachDialogueReadsItsOwnAnswer) {
  // "Y" to the first failure must not carry over to the second. The first
  // name leaves PathName through a backslash, a separator on both systems.
  TempDir dir;
  writeLibrary(dir / "lib.qfl",
               {function("..\\One", "1"), function("Two", "2", "T"), function("Three", "3")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/T", "in the way");
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path(), .stdinBytes = "Y\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, dirFailure("out/../") + dirFailure("out/T/"));
  EXPECT_FALSE(pathExists(dir / "out/Three.qef"));
}

TEST(ContinueDialogue, FailedStoredObjectReportsTheSourcePath) {
  // A directory where the ".stm" file goes makes the export fail after the
  // ".qef" file has been written and dated; that file stays.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "new A", "", "2021-03-04 09:15:51"), function("B", "new B")});
  dir.makeDir("out/A.qef.stm");
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = dir.path(), .stdinBytes = "N\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, writeFailure("out/A.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "new A");
  EXPECT_EQ(snapshotTree(dir / "out")["A.qef"].mtime.tv_sec, localEpoch("UTC", 2021, 3, 4, 9, 15, 50));
  EXPECT_FALSE(pathExists(dir / "out/B.qef"));
}

// Also when the file holds the new text already: it is opened for writing
// before it is compared.
TEST(ContinueDialogue, ReadOnlyFileAnsweredYesGivesWriteError) {
  QUILL_ONLY_ON(System::kLinux, "permission bits as Linux has them, for user 65534 through setpriv");
  if (!nobodyRunUnavailable().empty()) GTEST_SKIP() << nobodyRunUnavailable();
  const std::string& setpriv = setprivPath();
  for (const std::string existing : {"old", "new A"}) {
    SCOPED_TRACE("holding \"" + existing + "\"");
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    writeLibrary(dir / "lib.qfl", {function("A", "new A"), function("B", "new B")});
    chmod((dir / "lib.qfl").c_str(), 0644);
    std::string out = dir.makeDir("out");
    chmod(out.c_str(), 0777);
    writeFileBytes(dir / "out/A.qef", existing);
    setFileMtime(dir / "out/A.qef", 1000000000);
    chmod((dir / "out/A.qef").c_str(), 0444);

    const std::string program = copyOfQuillsep(dir.makeDir("install"));
    RunResult run = runProcess(setpriv, asNobody(program, {"lib.qfl", "out"}),
                               {.cwd = dir.path(), .stdinBytes = "Y\nY\n"});
    EXPECT_EQ(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, q('A') + writeFailure("out/A.qef") + x('B'));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir / "out/A.qef"), existing);
    EXPECT_EQ(snapshotTree(dir / "out")["A.qef"].mtime.tv_sec, 1000000000);
    EXPECT_EQ(readFileBytes(dir / "out/B.qef"), "new B");
  }
}

}  // namespace
}  // namespace quill::e2e
