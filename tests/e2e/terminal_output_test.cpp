// What reaches the screen when a library's names and groups hold control
// bytes: with standard output on a terminal every path the tools print is
// shown escaped, so a name cannot erase a line, set the window title or draw
// a question of its own; with standard output on a pipe the same run prints
// the raw bytes. The files keep their raw names either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// A hostile name and how a terminal is to be shown it.
struct ShownName {
  const char* what;
  std::string raw;
  std::string shown;
};

const std::vector<ShownName> kHostileNames = {
    {"window title", "\x1b]0;title\x07", "\\033]0;title\\007"},
    {"erase the line, back to its start", "\x1b[2K\rCalc", "\\033[2K\\015Calc"},
    {"backspaces", "ab\b\b\bx", "ab\\010\\010\\010x"},
    {"a fake question on a line of its own", "A.qef\nB.qef exists,overwrite it?[Y|N|A|all nO]",
     "A.qef\\012B.qef exists,overwrite it?[Y|N|A|all nO]"},
    {"C1 control sequence introducer in UTF-8",
     "\xc2\x9b"
     "6n",
     "\\302\\233"
     "6n"},
    {"bytes that form no character", "\xff\xfe", "\\377\\376"},
    {"printable UTF-8 beside a control", "Caf\xc3\xa9\x1b[m", "Caf\xc3\xa9\\033[m"},
};

// Prepares a fresh directory, then runs the program there with standard
// output on a terminal or a pipe. The directory stays for the checks.
struct ScreenRun {
  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  RunResult run;
};

using Prepare = std::function<void(const TempDir&)>;

ScreenRun runOn(StdoutMode mode, const Prepare& prepare, const std::string& program,
                const std::vector<std::string>& args, const std::string& answers = "") {
  ScreenRun screen;
  prepare(*screen.dir);
  screen.run =
      runProcess(program, args, {.cwd = screen.dir->path(), .stdinBytes = answers, .stdoutMode = mode});
  return screen;
}

// Each test runs once with standard output on a terminal and once on a
// pipe: the same run, shown escaped or raw.
class TerminalOutput : public ::testing::TestWithParam<StdoutMode> {
 protected:
  void SetUp() override {
    QUILL_ONLY_ON(System::kLinux, "pseudo-terminals, and control bytes in file names");
    if (onTerminal() && !terminalUnavailable().empty()) GTEST_SKIP() << terminalUnavailable();
  }

  static bool onTerminal() { return GetParam() == StdoutMode::kTerminal; }

  // Runs the program, expecting `shownOnTerminal` or `shownOnPipe` on
  // standard output as the case has it.
  void expectScreen(const Prepare& prepare, const std::string& program, const std::vector<std::string>& args,
                    const std::string& answers, const std::string& shownOnTerminal,
                    const std::string& shownOnPipe) {
    last_ = runOn(GetParam(), prepare, program, args, answers);
    EXPECT_EQ(last_.run.exitStatus, 0) << last_.run.describe();
    EXPECT_EQ(last_.run.out, onTerminal() ? shownOnTerminal : shownOnPipe);
    EXPECT_EQ(last_.run.err, "");
  }

  ScreenRun last_;  // the run, once expectScreen is done
};

std::string joined(const std::function<std::string(const ShownName&)>& line) {
  std::string text;
  for (const ShownName& name : kHostileNames) text += line(name);
  return text;
}

TEST_P(TerminalOutput, ProgressLinesShowHostileNamesEscaped) {
  const Prepare prepare = [](const TempDir& dir) {
    std::vector<FunctionRow> rows;
    for (const ShownName& name : kHostileNames) rows.push_back(function(name.raw, name.what));
    writeLibrary(dir / "lib.qfl", rows);
  };
  expectScreen(prepare, quillsepPath(), {"lib.qfl", "out"}, "",
               joined([](const ShownName& n) { return extracted("out/" + n.shown + ".qef"); }),
               joined([](const ShownName& n) { return extracted("out/" + n.raw + ".qef"); }));
  for (const ShownName& name : kHostileNames) {
    SCOPED_TRACE(name.what);
    ASSERT_TRUE(pathExists(*last_.dir / ("out/" + name.raw + ".qef")));
    EXPECT_EQ(readFileBytes(*last_.dir / ("out/" + name.raw + ".qef")), name.what);
  }
}

TEST_P(TerminalOutput, OverwriteQuestionShowsTheNameEscaped) {
  // Every file exists; the answers go in through the pipe on standard
  // input: the first is left, the rest overwritten.
  const Prepare prepare = [](const TempDir& dir) {
    std::vector<FunctionRow> rows;
    dir.makeDir("out");
    for (const ShownName& name : kHostileNames) {
      rows.push_back(function(name.raw, "new"));
      writeFileBytes(dir / ("out/" + name.raw + ".qef"), "old");
    }
    writeLibrary(dir / "lib.qfl", rows);
  };
  std::string answers = "N\n";
  for (size_t i = 1; i < kHostileNames.size(); ++i) answers += "Y\n";
  const auto screen = [](std::string ShownName::*form) {
    std::string text;
    for (const ShownName& name : kHostileNames) {
      const std::string path = "out/" + name.*form + ".qef";
      text += overwriteQuestion(path);
      if (&name != &kHostileNames.front()) text += extracted(path);
    }
    return text;
  };
  expectScreen(prepare, quillsepPath(), {"lib.qfl", "out"}, answers, screen(&ShownName::shown),
               screen(&ShownName::raw));
  EXPECT_EQ(readFileBytes(*last_.dir / ("out/" + kHostileNames.front().raw + ".qef")), "old");
  EXPECT_EQ(readFileBytes(*last_.dir / ("out/" + kHostileNames.back().raw + ".qef")), "new");
}

TEST_P(TerminalOutput, FailureDialoguesShowThePathEscaped) {
  // A group that leaves PathName is refused; a name the file system refuses
  // (too long) cannot be written. Both are answered "Y" to go on.
  const std::string longName = "\x1b[2K" + std::string(300, 'x');
  const Prepare prepare = [&](const TempDir& dir) {
    writeLibrary(dir / "lib.qfl", {function("A", "a", "\x1b[1A;..;.."), function(longName, "b")});
  };
  expectScreen(
      prepare, quillsepPath(), {"lib.qfl", "out", "*", "/d"}, "Y\nY\n",
      dirFailure("out/\\033[1A/../../") + writeFailure("out/\\033[2K" + std::string(300, 'x') + ".qef"),
      dirFailure("out/\x1b[1A/../../") + writeFailure("out/" + longName + ".qef"));
}

TEST_P(TerminalOutput, QuillpackShowsHostileFileNamesEscaped) {
  // In byte order of the paths: ESC (0x1B) before "G" before "a". A
  // backslash is an ordinary character in a file name and is shown doubled.
  const Prepare prepare = [](const TempDir& dir) {
    dir.makeDir("src/G\r");
    writeFileBytes(dir / "src/\x1b]0;t\x07.qef", "t");
    writeFileBytes(dir / "src/G\r/c.qef", "c");
    writeFileBytes(dir / "src/a\\b.qef", "ab");
  };
  expectScreen(prepare, quillpackPath(), {"lib.qfl", "src"}, "",
               "Pack function: src/\\033]0;t\\007.qef\n"
               "Pack function: src/G\\015/c.qef\n"
               "Pack function: src/a\\\\b.qef\n",
               "Pack function: src/\x1b]0;t\x07.qef\n"
               "Pack function: src/G\r/c.qef\n"
               "Pack function: src/a\\b.qef\n");
  const std::vector<StoredFunction> packed = readLibrary(*last_.dir / "lib.qfl");
  ASSERT_EQ(packed.size(), 3u);
  EXPECT_EQ(packed[0].name, "\x1b]0;t\x07");
  EXPECT_EQ(packed[1].groupPath, "G\r");
}

INSTANTIATE_TEST_SUITE_P(Screens, TerminalOutput,
                         ::testing::Values(StdoutMode::kTerminal, StdoutMode::kCapture),
                         [](const ::testing::TestParamInfo<StdoutMode>& info) {
                           return std::string(info.param == StdoutMode::kTerminal ? "OnATerminal"
                                                                                  : "OnAPipe");
                         });

}  // namespace
}  // namespace quill::e2e
