// Runs a program as a child process (child_process.h) with a chosen
// argument list, standard input, standard output, environment and working
// directory, and gives back what it printed and how it ended.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace quill::e2e {

// The child-process type and its settings, named in the end-to-end tests as
// their own.
using test::ChildProcess;
using test::ChildSetup;
using test::Deadline;
using test::deadlineIn;
using test::StdinMode;
using test::StdoutMode;

// One step of a dialogue: wait until standard output holds `prompt` (after
// everything that earlier steps waited for), then send `answer`.
struct Exchange {
  std::string prompt;
  std::string answer;
};

struct RunOptions {
  std::string cwd{};                   // empty: the runner's own
  std::optional<std::string> argv0{};  // empty: the program path
  // kPipe: `stdinBytes` are written, then the input ends (empty: at its end).
  StdinMode stdinMode = StdinMode::kPipe;
  std::string stdinBytes{};
  std::string stdinPath{};
  // Used in place of `stdinBytes` when not empty: answers are withheld until
  // their prompt has been printed, so a child that does not flush hangs.
  std::vector<Exchange> dialogue{};
  StdoutMode stdoutMode = StdoutMode::kCapture;
  std::string stdoutPath{};
  // Environment changes on top of the base environment: a value sets the
  // variable, nullopt removes it. The base is the runner's environment
  // without any LANG/LC_* variable, with LC_ALL set to the target's
  // baseLocale() (C on Linux) and TZ=UTC, and WINEDEBUG=-all when the target
  // is Windows.
  std::vector<std::pair<std::string, std::optional<std::string>>> env{};
  int timeoutSeconds = 60;  // generous: only there so a hang fails the test
};

struct RunResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int termSignal = 0;   // the signal that ended it, 0 if none
  bool timedOut = false;
  std::string out;
  std::string err;
  std::string describe() const;  // status summary plus both outputs, for messages
};

// Starts `program` with `args` (argv[1...]) and waits for it. SIGPIPE is
// set back to its default in the child so that the child's own handling is
// what is tested. Raises std::runtime_error when the child cannot be set up.
RunResult runProcess(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// The setup of a child that runs as runProcess runs it: the working
// directory, argv[0] and streams of `options`, and their environment
// changes over the base environment. `stdinBytes`, `dialogue` and
// `timeoutSeconds` are the caller's to apply (feed, readUntil, wait).
ChildSetup childSetup(const RunOptions& options);

// The programs under test, of the target's build (target_platform.h): the
// Linux build of this tree, or quillsep.exe and quillpack.exe of the Windows
// build directory.
const std::string& quillsepPath();
const std::string& quillpackPath();

// The command line that starts a program of the target's build (or a copy of
// one) with `args`: the program itself on Linux, the wine loader with the
// program as its first argument on Windows. For wrappers such as prlimit or
// a shell, which then start the program as the runner does.
std::vector<std::string> launchCommand(const std::string& program, const std::vector<std::string>& args);

// Runs a program of the target's build (or a copy of one) as launchCommand
// starts it. On Windows `argv0` cannot be given (wine makes the command line
// from the program's path) and raises std::invalid_argument; and unless
// `options` set WINEDEBUG themselves, wine traces the modules it maps
// (wine_start.h): those lines are taken off standard error, which then holds
// only what the program wrote, and a start that never mapped the program,
// because the wine server went away under it, is made again, up to three
// starts, each noted on the test's standard error. A start that reached the
// program is never made again.
RunResult runTargetProgram(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options = {});

// Starts a program of the target's build (or a copy of one) as
// runTargetProgram does, with the working directory, streams and
// environment of `options`, for a test that feeds it, reads it, kills it or
// waits for it along the way.
std::unique_ptr<ChildProcess> startTargetProgram(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 const RunOptions& options = {});

RunResult runQuillsep(const std::vector<std::string>& args, const RunOptions& options = {});
RunResult runQuillpack(const std::vector<std::string>& args, const RunOptions& options = {});

// The arguments of setpriv (setprivPath(), skip_probes.h) that run
// `program` with `args` as the unprivileged user 65534.
std::vector<std::string> asNobody(const std::string& program, std::vector<std::string> args);

// The component libraries that the Linux build of quillsep needs beside it;
// componentLibraries() (target_platform.h) names those of the target.
extern const char* const kComponentLibraries[4];

// Copies quillsep of the target's build and its component libraries into
// `dir` (which must exist) and gives the copy's path; run it with
// runTargetProgram. On Linux they are laid out as the build tree and an
// installation are (the program in bin/, the libraries where its RUNPATH
// looks); on Windows quillsep.exe and its five DLLs lie flat in `dir`, where
// the system looks first. The copy runs from there for any user, also when
// the build tree is not readable to them.
std::string copyOfQuillsep(const std::string& dir);
// Where copyOfQuillsep puts one of the component libraries.
std::string copiedLibraryPath(const std::string& dir, const char* library);
// Where one of the component libraries (named as componentLibraries() names
// it) lies in the build under test.
std::string builtLibraryPath(const std::string& library);

}  // namespace quill::e2e
