// The rules only Windows has: a colon ends the directory part of a path,
// PathName may name a drive or a share, containment ignores case, a
// read-only file refuses to be replaced, a library another program holds
// without sharing cannot be read, and the ANSI code page decides what a
// group's characters become.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
using ::testing::ElementsAre;
using ::testing::HasSubstr;

RunOptions inDir(const TempDir& dir, std::string answers = "") {
  return {.cwd = dir.path(), .stdinBytes = std::move(answers)};
}

TEST(WindowsRules, AColonInAFunctionNameEndsTheDirectoryPart) {
  QUILL_ONLY_ON(System::kWindows, "the colon as the end of a directory part");
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("x:y", "c")});
  // The directory part is "out\x:", which no level can be made for.
  const RunResult run = runQuillsep({"lib.qfl", "out"}, inDir(dir, "N\r\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, dirFailure("out/x:"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

TEST(WindowsRules, PathNameMayNameADriveOrAShare) {
  QUILL_ONLY_ON(System::kWindows, "drive letters and shares");
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c", "Math")});
  // wine shows the Linux tree as drive Z:.
  const std::string onDrive = systemAbsolutePath(dir / "out");
  RunResult run = runQuillsep({"lib.qfl", onDrive, "*", "/d"}, inDir(dir));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, "Extract function: " + onDrive + "\\Math\\Calc.qef" + std::string(lineBreak()));
  EXPECT_EQ(readFileBytes(dir / "out/Math/Calc.qef"), "c");
  // A share: composed and inside PathName like any other path; here no
  // server answers, so its levels cannot be made.
  run = runQuillsep({"lib.qfl", "\\\\quillsep-test-nowhere\\share\\out", "*", "/d"}, inDir(dir, "N\r\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, "Create dir failured:\\\\quillsep-test-nowhere\\share\\out\\Math\\" +
                         std::string(lineBreak()) + kContinue);
}

TEST(WindowsRules, TheReportQuotesAPathWithItsBackslashesAsTheyAre) {
  QUILL_ONLY_ON(System::kWindows, "the backslash as the directory separator");
  TempDir dir;
  const std::string missing = systemAbsolutePath(dir / "missing.qfl");
  const RunResult run = runQuillsep({missing, "out"}, inDir(dir));
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, HasSubstr("Cannot open function library \"" + missing + "\": "));
}

TEST(WindowsRules, ContainmentIgnoresTheCaseOfNames) {
  QUILL_ONLY_ON(System::kWindows, "names compared without regard to case");
  TempDir dir;
  dir.makeDir("out");
  // On Windows "OUT" is the directory "out": the path stays inside it.
  writeLibrary(dir / "lib.qfl", {function("..\\OUT\\Calc", "c"), function("..\\OUT2\\Sum", "s")});
  const RunResult run = runQuillsep({"lib.qfl", "out"}, inDir(dir, "Y\r\n"));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/../OUT/Calc.qef") + dirFailure("out/../OUT2/"));
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), "c");
  EXPECT_FALSE(pathExists(dir / "OUT2"));
}

// Runs quillsep with `args` and the answer "Y" as an ordinary user, with a
// wine prefix of its own, who owns the read-only file out/Calc.qef: as root
// wine lets a program write a read-only file.
RunResult runAsOwnerOfTheFile(const TempDir& dir, std::vector<std::string> args) {
  for (const std::string& path : {dir.path(), dir / "out"}) ::chmod(path.c_str(), 0777);
  ::chmod((dir / "lib.qfl").c_str(), 0644);
  ::chown((dir / "out/Calc.qef").c_str(), 65534, 65534);
  ::chmod((dir / "out/Calc.qef").c_str(), 0444);
  std::vector<std::string> command = {QUILL_SOURCE_DIR "/scripts/windows-test-as-user.sh", quillsepPath()};
  command.insert(command.end(), args.begin(), args.end());
  return runProcess("/bin/bash", command,
                    {.stdinBytes = "Y\r\n", .env = {{"WINEDEBUG", "-all"}}, .timeoutSeconds = 120});
}

// What the file holds before the run; also when that is the new text
// already, it is opened for writing before it is compared.
class ReadOnlyAttribute : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadOnlyAttribute, AnsweredYesIsAWriteError) {
  QUILL_ONLY_ON(System::kWindows, "the read-only attribute");
  if (::geteuid() == 0 && setprivPath().empty())
    GTEST_SKIP() << "setpriv is missing: no ordinary user to run as";
  const std::string& existing = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "new")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/Calc.qef", existing);
  const std::string question = overwriteQuestion(systemAbsolutePath(dir / "out") + "/Calc.qef");
  const std::vector<std::string> args = {systemAbsolutePath(dir / "lib.qfl"),
                                         systemAbsolutePath(dir / "out")};
  RunResult run;
  if (::geteuid() != 0) {
    ::chmod((dir / "out/Calc.qef").c_str(), 0444);  // wine's read-only attribute
    run = runQuillsep(args, inDir(dir, "Y\r\n"));
  } else {
    run = runAsOwnerOfTheFile(dir, args);
  }
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, question + writeFailure(systemAbsolutePath(dir / "out") + "/Calc.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), existing);
}

INSTANTIATE_TEST_SUITE_P(WindowsRules, ReadOnlyAttribute, ::testing::Values("old", "new"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return "Holding" + test::caseName(info.param, info.index);
                         });

// Starts hold_open.exe on the file and waits until it holds it; it lets go
// when its input ends.
class FileHolder {
 public:
  explicit FileHolder(const std::string& windowsPath)
      : child_(startTargetProgram(windowsBuildDir() + "/tests/hold_open.exe", {windowsPath})) {
    held_ = child_->readUntil("held", 0, deadlineIn(std::chrono::seconds(60))) != std::string::npos;
  }
  ~FileHolder() {
    child_->endInput();
    child_->wait(deadlineIn(std::chrono::seconds(60)));
  }
  bool held() const { return held_; }

 private:
  std::unique_ptr<ChildProcess> child_;
  bool held_ = false;
};

TEST(WindowsRules, ALibraryAnotherProgramHoldsWithoutSharingCannotBeRead) {
  QUILL_ONLY_ON(System::kWindows, "share modes");
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c")});
  RunResult run;
  {
    const FileHolder holder(systemAbsolutePath(dir / "lib.qfl"));
    ASSERT_TRUE(holder.held());
    run = runQuillsep({"lib.qfl", "out"}, inDir(dir));
  }
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_THAT(afterReportHead(run.err), HasSubstr("Cannot open function library \"lib.qfl\": "));
  EXPECT_FALSE(pathExists(dir / "out"));
  // Let go, the library reads.
  run = runQuillsep({"lib.qfl", "out"}, inDir(dir));
  EXPECT_EQ(run.out, extracted("out/Calc.qef"));
}

// The ANSI code page 936, which wine takes from a zh_CN locale.
class WindowsCodePage936 : public ::testing::Test {
 protected:
  void SetUp() override {
    QUILL_ONLY_ON(System::kWindows, "the ANSI code page taken from the locale");
    if (!lookAlikeCodePage().unavailable.empty()) GTEST_SKIP() << lookAlikeCodePage().unavailable;
  }
  static RunOptions chinese(const TempDir& dir) {
    return {.cwd = dir.path(), .env = lookAlikeCodePage().env};
  }
};

struct TrailByteCase {
  const char* what;
  std::string group;
};
QUILL_PRINTS_AS_ITS_WHAT(TrailByteCase)

const TrailByteCase kTrailByteCases[] = {
    {"trail byte 0x5C", "\x81\x5c"},
    {"trail byte 0x7C", "\x81\x7c"},
    {"trail byte 0x5C ending the first of two groups", "A\x81\x5c;B"},
};

class TrailBytes : public WindowsCodePage936, public ::testing::WithParamInterface<TrailByteCase> {};

TEST_P(TrailBytes, OfBackslashAndVerticalLineStayInTheirCharacters) {
  const std::string& group = GetParam().group;
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c", group)});
  const RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, chinese(dir));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  std::string levels = group;
  std::replace(levels.begin(), levels.end(), ';', '/');
  EXPECT_EQ(run.out, extracted("out/" + levels + "/Calc.qef"));
  // One directory level for each group, whatever its trail byte.
  const size_t groups = static_cast<size_t>(std::count(group.begin(), group.end(), ';')) + 1;
  EXPECT_EQ(treePaths(snapshotTree(dir / "out")).size(), groups + 1) << "levels and the file";
}

INSTANTIATE_TEST_SUITE_P(WindowsCodePage936, TrailBytes, ::testing::ValuesIn(kTrailByteCases),
                         test::CaseName());

// The report goes out in pieces. The two names are one byte apart, so that
// for one of them a piece would end inside a character: the parameter is
// what the name begins with.
class LongReport : public WindowsCodePage936, public ::testing::WithParamInterface<std::string> {};

TEST_P(LongReport, KeepsEveryDoubleByteCharacterWhole) {
  const std::string& lead = GetParam();
  TempDir dir;
  std::string asGiven = lead;  // in the locale's UTF-8
  std::string inCodePage = lead;
  for (int i = 0; i < 800; ++i) {
    asGiven += "\xe5\x95\x8a";  // U+554A
    inCodePage += "\xb0\xa1";
  }
  const RunResult run = runQuillsep({asGiven + ".qfl", "out"}, chinese(dir));
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, HasSubstr("Cannot open function library \"" + inCodePage + ".qfl\": "));
}

INSTANTIATE_TEST_SUITE_P(WindowsCodePage936, LongReport, ::testing::Values("", "x"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? std::string("NameOfCharactersAlone")
                                                     : std::string("NameWithALeadingByte");
                         });

TEST(WindowsRules, CodePage1252GivesTheLookAlikesBackAsTheSystemFallsBack) {
  QUILL_ONLY_ON(System::kWindows, "the ANSI code page 1252 and its fallback");
  TempDir dir;
  // Without a locale wine's ANSI code page is 1252, which lacks the
  // FULLWIDTH SOLIDUS: the system's fallback gives "/" back, a separator.
  writeLibrary(dir / "lib.qfl", {function("ReadLine", "r", "I/O")});
  const RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, inDir(dir));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, "Extract function: out\\I/O\\ReadLine.qef" + std::string(lineBreak()));
  EXPECT_EQ(readFileBytes(dir / "out/I/O/ReadLine.qef"), "r");
}

}  // namespace
}  // namespace quill::e2e
