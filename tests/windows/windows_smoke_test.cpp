// The Windows build, run through wine: it binds its five DLLs; it reads the library file the Linux build
// reads and writes the same tree, printed with backslashes and "\r\n"; it reports a failure naming the DLL
// and the offset in it; and it asks over pipes.
//
// A Linux program: QUILL_WINDOWS_BUILD names the Windows build directory,
// QUILL_WINE the wine loader (default /usr/lib/wine/wine64), and the wine
// server must be running already (scripts/test-windows.sh starts it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

const char* const kDlls[] = {"FuncDLL.DLL", "qelkrnl.dll", "pubKrnl.dll", "QELUTILS.dll", "qelpcre.dll"};

std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

const std::string& windowsBuild() {
  static const std::string dir = environmentOr("QUILL_WINDOWS_BUILD", "");
  return dir;
}

const std::string& wine() {
  static const std::string loader = environmentOr("QUILL_WINE", "/usr/lib/wine/wine64");
  return loader;
}

RunResult runWindows(const std::string& program, std::vector<std::string> args, RunOptions options) {
  args.insert(args.begin(), program);
  // What wine prints about itself goes to standard error; none is wanted.
  options.env.emplace_back("WINEDEBUG", "-all");
  return runProcess(wine(), args, options);
}

std::string windowsProgram(const char* name) { return windowsBuild() + "/" + name; }

// The library of the README's own example.
void writeExampleLibrary(const std::string& path) {
  FunctionRow calc =
      function("Calc", "func Calc(a, b)\n    return a + b\nend\n", "Math", "2021-03-04 09:15:51.700");
  FunctionRow sine =
      function("Sine", "func Sine(x) return Math.Sin(x) end\n", "Math;Trig", "2021-03-04T10:00:00");
  FunctionRow readLine = function("ReadLine", "func ReadLine(s) return Stream.ReadLine(s) end\n", "I/O");
  readLine.modified = null();
  writeLibrary(path, {calc, sine, readLine});
}

std::string windowsLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The DLLs a module binds: objdump's "DLL Name: x" lines.
std::set<std::string> importedDlls(const std::string& module) {
  const RunResult dump = runProcess("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", module});
  std::set<std::string> names;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("DLL Name: ");
    if (at != std::string::npos) names.insert(line.substr(at + 10));
  }
  return names;
}

class WindowsBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(windowsBuild().empty()) << "QUILL_WINDOWS_BUILD names no Windows build";
    ASSERT_TRUE(std::filesystem::exists(windowsProgram("quillsep.exe"))) << windowsBuild();
  }
};

// What each DLL exports is checked with the other component libraries'
// exports (tests/e2e/library_exports_test.cpp).
TEST_F(WindowsBuild, BindsTheFiveDlls) {
  const std::set<std::string> imports = importedDlls(windowsProgram("quillsep.exe"));
  for (const char* dll : kDlls) EXPECT_EQ(imports.count(dll), 1u) << dll;
}

TEST_F(WindowsBuild, AnyMissingDllStopsTheProgramBeforeItDoesAnything) {
  for (const char* missing : kDlls) {
    SCOPED_TRACE(missing);
    TempDir dir;
    std::filesystem::copy_file(windowsProgram("quillsep.exe"), dir / "quillsep.exe");
    for (const char* dll : kDlls) {
      if (std::string(dll) != missing) std::filesystem::copy_file(windowsProgram(dll), dir / dll);
    }
    const RunResult run = runWindows(dir / "quillsep.exe", {}, {.cwd = dir.path()});
    EXPECT_NE(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, "");
  }
}

// Code page 936, whose look-alikes survive the way back to 8-bit text.
class WindowsSmoke : public WindowsBuild {
 protected:
  static void SetUpTestSuite() {
    locales_ = std::make_unique<TempDir>();
    const RunResult made =
        runProcess("/usr/bin/localedef", {"-i", "zh_CN", "-f", "UTF-8", *locales_ / "zh_CN.UTF-8"});
    if (made.exitStatus != 0) skipReason_ = "localedef cannot make zh_CN.UTF-8: " + made.describe();
  }
  static void TearDownTestSuite() { locales_.reset(); }

  static RunOptions chinese(const TempDir& dir) {
    return {.cwd = dir.path(), .env = {{"LOCPATH", locales_->path()}, {"LC_ALL", "zh_CN.UTF-8"}}};
  }

  static inline std::unique_ptr<TempDir> locales_;
  static inline std::string skipReason_;
};

TEST_F(WindowsSmoke, ExampleLibraryGivesTheTreeTheLinuxBuildWrites) {
  if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  TempDir dir;
  writeExampleLibrary(dir / "lib.qfl");
  const RunResult windows =
      runWindows(windowsProgram("quillsep.exe"), {"lib.qfl", "out", "*", "/do"}, chinese(dir));
  EXPECT_EQ(windows.exitStatus, 0) << windows.describe();
  // U+FF0F FULLWIDTH SOLIDUS is A3 AF in code page 936.
  EXPECT_EQ(windows.out, windowsLines({"Extract function: out\\Math\\Calc.qef",
                                       "Extract function: out\\Math\\Trig\\Sine.qef",
                                       "Extract function: out\\I\xA3\xAFO\\ReadLine.qef"}));
  EXPECT_EQ(windows.err, "");

  // The Linux build, on the same library in UTF-8: the same names (wine
  // shows the Windows names in UTF-8), bytes, stored objects and dates.
  const RunResult linuxRun = runQuillsep({"lib.qfl", "linux", "*", "/do"}, {.cwd = dir.path()});
  ASSERT_EQ(linuxRun.exitStatus, 0) << linuxRun.describe();
  const TreeSnapshot fromWindows = snapshotTree(dir / "out");
  const TreeSnapshot fromLinux = snapshotTree(dir / "linux");
  EXPECT_THAT(treePaths(fromWindows), ElementsAreArray(treePaths(fromLinux)));
  for (const auto& [path, node] : fromLinux) {
    if (fromWindows.count(path) == 0 || node.isDirectory) continue;
    EXPECT_EQ(fromWindows.at(path).bytes, node.bytes) << path;
    if (path != "I\xEF\xBC\x8FO/ReadLine.qef" && path != "I\xEF\xBC\x8FO/ReadLine.qef.stm") {
      // Dated files; the one without a time stamp keeps the time of writing.
      EXPECT_EQ(fromWindows.at(path).mtime.tv_sec, node.mtime.tv_sec) << path;
    }
  }
}

TEST_F(WindowsSmoke, CodePage1252GivesTheSolidusBackAsTheSystemFallsBack) {
  TempDir dir;
  writeExampleLibrary(dir / "lib.qfl");
  // Without a locale wine's ANSI code page is 1252, which has no FULLWIDTH
  // SOLIDUS: the system's fallback gives "/" back, which the system reads
  // as a separator, and the group I/O becomes the levels I and O.
  const RunResult run =
      runWindows(windowsProgram("quillsep.exe"), {"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, windowsLines({"Extract function: out\\Math\\Calc.qef",
                                   "Extract function: out\\Math\\Trig\\Sine.qef",
                                   "Extract function: out\\I/O\\ReadLine.qef"}));
  EXPECT_TRUE(pathExists(dir / "out/I/O/ReadLine.qef"));
}

TEST_F(WindowsSmoke, MissingLibraryIsReportedWithTheDllAndTheOffsetInIt) {
  TempDir dir;
  const RunResult run =
      runWindows(windowsProgram("quillsep.exe"), {"missing.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  const std::string head = "Exception LibraryFileError in module FuncDLL.DLL at ";
  ASSERT_EQ(run.err.rfind(head, 0), 0u) << run.err;
  const std::string rest = run.err.substr(head.size());
  ASSERT_GE(rest.size(), 19u);
  EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 16u) << run.err;
  EXPECT_EQ(rest.substr(16, 3), ".\r\n");
  EXPECT_EQ(rest.substr(19).rfind("Cannot open function library \"missing.qfl\": ", 0), 0u) << run.err;
  EXPECT_TRUE(rest.ends_with(".\r\n\r\n")) << run.err;
  EXPECT_FALSE(pathExists(dir / "out"));
}

TEST_F(WindowsSmoke, OverwriteDialogueGoesOverPipes) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "new c", "Math"), function("Sum", "new s", "Math")});
  const RunResult first =
      runWindows(windowsProgram("quillsep.exe"), {"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  ASSERT_EQ(first.exitStatus, 0) << first.describe();
  writeFileBytes(dir / "out/Math/Calc.qef", "old c");
  writeFileBytes(dir / "out/Math/Sum.qef", "old s");
  // The answer is withheld until the question is on the pipe: the question
  // must be flushed before the answer is read. A Windows user's line ends
  // in "\r\n".
  const RunResult second =
      runWindows(windowsProgram("quillsep.exe"), {"lib.qfl", "out", "*", "/d"},
                 {.cwd = dir.path(),
                  .dialogue = {{"out\\Math\\Calc.qef exists,overwrite it?[Y|N|A|all nO]", "a\r\n"}},
                  .timeoutSeconds = 60});
  EXPECT_EQ(second.exitStatus, 0) << second.describe();
  EXPECT_EQ(second.out, "out\\Math\\Calc.qef exists,overwrite it?[Y|N|A|all nO]" +
                            windowsLines({"Extract function: out\\Math\\Calc.qef",
                                          "Extract function: out\\Math\\Sum.qef"}));
  EXPECT_EQ(readFileBytes(dir / "out/Math/Calc.qef"), "new c");
  EXPECT_EQ(readFileBytes(dir / "out/Math/Sum.qef"), "new s");
}

}  // namespace
}  // namespace quill::e2e
