// The console dialogue of a run: the overwrite question with its standing
// answers, and the two "Continue?[Y|N]" dialogues after a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

// Entries A, B, C, D in this order; A, B and D exist already, C does not.
struct OverwriteCase {
  const char* what;
  std::string input;
  std::string shown;        // "qA" the question for A, "xA" its progress line, one blank apart
  std::string overwritten;  // the letters whose file holds the new text afterwards
};
QUILL_PRINTS_AS_ITS_WHAT(OverwriteCase)

std::string q(char letter) { return overwriteQuestion(std::string("out/") + letter + ".qef"); }
std::string x(char letter) { return extracted(std::string("out/") + letter + ".qef"); }

// The console text of "qA xA qB".
std::string shownText(const std::string& shown) {
  std::string text;
  for (size_t at = 0; at + 1 < shown.size(); at += 3)
    text += shown[at] == 'q' ? q(shown[at + 1]) : x(shown[at + 1]);
  return text;
}

class OverwriteDialogueAnswers : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteDialogueAnswers, DecideWhichFilesAreOverwritten) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "new A"), function("B", "new B"), function("C", "new C"),
                                 function("D", "new D")});
  dir.makeDir("out");
  for (const char* letter : {"A", "B", "D"})
    writeFileBytes(dir / ("out/" + std::string(letter) + ".qef"), "old");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = c.input});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, shownText(c.shown));
  EXPECT_EQ(run.err, "");
  for (char letter : std::string("ABCD")) {
    bool fresh = c.overwritten.find(letter) != std::string::npos;
    EXPECT_EQ(readFileBytes(dir / (std::string("out/") + letter + ".qef")),
              fresh ? std::string("new ") + letter : std::string("old"))
        << letter;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OverwriteDialogue, OverwriteDialogueAnswers,
    ::testing::Values(OverwriteCase{"Y to each", "Y\nY\nY\n", "qA xA qB xB xC qD xD", "ABCD"},
                      OverwriteCase{"y then n", "y\nn\nn\n", "qA xA qB xC qD", "AC"},
                      OverwriteCase{"y with a carriage return, then the end", "y\r\n", "qA xA qB xC qD",
                                    "AC"},
                      OverwriteCase{"A for all", "A\n", "qA xA xB xC xD", "ABCD"},
                      OverwriteCase{"a for all", "a\n", "qA xA xB xC xD", "ABCD"},
                      OverwriteCase{"N then A", "N\nA\n", "qA qB xB xC xD", "BCD"},
                      OverwriteCase{"O for none", "O\n", "qA xC", "C"},
                      OverwriteCase{"o for none", "o\n", "qA xC", "C"},
                      OverwriteCase{"n then o", "n\no\n", "qA qB xC", "C"},
                      OverwriteCase{"yes is no answer", "yes\ny\n", "qA qB xB xC qD", "BC"},
                      OverwriteCase{"all is no answer", "all\nY\n", "qA qB xB xC qD", "BC"},
                      OverwriteCase{"blanks around y are no answer", " y\ny \nY\n", "qA qB xC qD xD", "CD"},
                      OverwriteCase{"empty lines are no", "\n\nY\n", "qA qB xC qD xD", "CD"},
                      OverwriteCase{"the end of input answers no", "", "qA qB xC qD", "C"}),
    test::CaseName());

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
struct ContinueFailure {
  const char* what;
  bool fileInTheWay;  // a file where the group directory goes; else a directory at the target path
};
QUILL_PRINTS_AS_ITS_WHAT(ContinueFailure)
struct ContinueAnswer {
  const char* what;
  std::string input;
  bool goesOn;
};

QUILL_PRINTS_AS_ITS_WHAT(ContinueAnswer)

class ContinueDialogueAnswers : public ::testing::TestWithParam<std::tuple<ContinueFailure, ContinueAnswer>> {
};

TEST_P(ContinueDialogueAnswers, DecideWhetherTheRunGoesOn) {
  const auto& [failure, answer] = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Bad", "bad", "Tools"), function("Next", "next")});
  dir.makeDir("out");
  if (failure.fileInTheWay) {
    writeFileBytes(dir / "out/Tools", "in the way");
  } else {
    dir.makeDir("out/Tools/Bad.qef");
  }
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path(), .stdinBytes = answer.input});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  const std::string reported =
      failure.fileInTheWay ? dirFailure("out/Tools/") : writeFailure("out/Tools/Bad.qef");
  EXPECT_EQ(run.out, reported + (answer.goesOn ? extracted("out/Next.qef") : ""));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(pathExists(dir / "out/Next.qef"), answer.goesOn);
}

INSTANTIATE_TEST_SUITE_P(
    ContinueDialogue, ContinueDialogueAnswers,
    ::testing::Combine(
        ::testing::Values(ContinueFailure{"a file where the group directory goes", true},
                          ContinueFailure{"a directory at the target path, no question asked", false}),
        ::testing::Values(ContinueAnswer{"Y", "Y\n", true}, ContinueAnswer{"y", "y\n", true},
                          ContinueAnswer{"y with a carriage return", "y\r\n", true},
                          ContinueAnswer{"N", "N\n", false}, ContinueAnswer{"yes", "yes\n", false},
                          ContinueAnswer{"a blank and y", " y\n", false},
                          ContinueAnswer{"an empty line", "\n", false},
                          ContinueAnswer{"the end of input", "", false})),
    [](const auto& info) {
      return test::caseName(
          std::string(std::get<0>(info.param).what) + " answered " + std::get<1>(info.param).what,
          info.index);
    });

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

// What the read-only file holds before the run; also when that is the new
// text already, it is opened for writing before it is compared.
class ReadOnlyPermission : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadOnlyPermission, AnsweredYesGivesWriteError) {
  QUILL_ONLY_ON(System::kLinux, "permission bits as Linux has them, for user 65534 through setpriv");
  if (!nobodyRunUnavailable().empty()) GTEST_SKIP() << nobodyRunUnavailable();
  const std::string& existing = GetParam();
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
  RunResult run = runProcess(setprivPath(), asNobody(program, {"lib.qfl", "out"}),
                             {.cwd = dir.path(), .stdinBytes = "Y\nY\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, q('A') + writeFailure("out/A.qef") + x('B'));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), existing);
  EXPECT_EQ(snapshotTree(dir / "out")["A.qef"].mtime.tv_sec, 1000000000);
  EXPECT_EQ(readFileBytes(dir / "out/B.qef"), "new B");
}

INSTANTIATE_TEST_SUITE_P(ContinueDialogue, ReadOnlyPermission, ::testing::Values("old", "new A"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return "Holding" + test::caseName(info.param, info.index);
                         });

}  // namespace
}  // namespace quill::e2e
