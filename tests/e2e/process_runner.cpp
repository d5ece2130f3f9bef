/*
 * Turns a RunOptions into a child's environment and setup, feeds the child, waits for it and hands
 * back its output and how it ended. On Linux runTargetProgram passes straight to runProcess; for
 * Windows it puts the wine loader in front and may start the child again. startTargetProgram uses
 * the same setup but leaves feeding, reading and waiting to its caller. The remaining functions
 * find the built programs and libraries, or lay out a copy of them that other users can run.
 */
#include "tests/e2e/process_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/e2e/target_platform.h"
#include "tests/e2e/wine_start.h"

extern char** environ;

namespace quill::e2e {
namespace {

// How often a program of the Windows build is started before a start that
// never reached it counts (wine_start.h).
constexpr int kWineStarts = 3;

std::vector<std::string> buildEnvironment(const RunOptions& options) {
  const bool windows = targetSystem() == System::kWindows;
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
    if (text.rfind("LC_", 0) == 0 || text.rfind("LANG=", 0) == 0 || text.rfind("LANGUAGE=", 0) == 0 ||
        text.rfind("TZ=", 0) == 0 || (windows && text.rfind("WINEDEBUG=", 0) == 0)) {
      continue;
    }
    env.push_back(text);
  }
  env.emplace_back(std::string("LC_ALL=") + baseLocale());
  env.emplace_back("TZ=UTC");
  // What wine says about itself would go to the program's standard error.
  if (windows) env.emplace_back("WINEDEBUG=-all");
  // The changes come last and in order, each first dropping what is there under its name, so they
  // override the base and a later change beats an earlier one. The "=" in the prefix keeps a
  // change to TZ from also removing TZDIR. {"TZ", nullopt} leaves no TZ at all.
  for (const auto& [name, value] : options.env) {
    const std::string prefix = name + "=";
    std::erase_if(env, [&prefix](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// Answers each prompt of the dialogue once it is on standard output; gives
// up at the end of the output or at the deadline.
void holdDialogue(ChildProcess& child, const std::vector<Exchange>& dialogue, Deadline deadline) {
  // Where the search for the next prompt begins. It moves past each prompt found, so a prompt that
  // occurs twice in the dialogue needs two appearances in the output.
  size_t from = 0;
  for (const Exchange& step : dialogue) {
    from = child.readUntil(step.prompt, from, deadline);
    // Giving up is not reported here: the caller still ends the input and waits, and the result
    // shows how far the child came.
    if (from == std::string::npos) return;
    child.feed(step.answer);
  }
}

}  // namespace

std::string RunResult::describe() const {
  std::string text = "exit status " + std::to_string(exitStatus);
  if (termSignal != 0) text += ", killed by signal " + std::to_string(termSignal);
  if (timedOut) text += ", timed out";
  return text + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
}

ChildSetup childSetup(const RunOptions& options) {
  return {.cwd = options.cwd,
          .argv0 = options.argv0,
          .env = buildEnvironment(options),
          .stdinMode = options.stdinMode,
          .stdinPath = options.stdinPath,
          .stdoutMode = options.stdoutMode,
          .stdoutPath = options.stdoutPath};
}

RunResult runProcess(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  ChildProcess child(program, args, childSetup(options));
  // One deadline covers the dialogue and the wait: with 60 seconds, a dialogue that takes 20
  // leaves 40 for the child to end.
  const Deadline deadline = deadlineIn(std::chrono::seconds(options.timeoutSeconds));
  if (options.dialogue.empty()) {
    child.feed(options.stdinBytes);
  } else {
    holdDialogue(child, options.dialogue, deadline);
  }
  // A child that reads its input to the end would otherwise wait until the deadline.
  child.endInput();
  const ChildProcess::Ending ending = child.wait(deadline);
  // The values fill RunResult in the order its fields are declared, so reordering those fields
  // means changing this line too.
  return {ending.exitStatus, ending.termSignal, ending.timedOut, child.out(), child.err()};
}

namespace {

// A program of the Windows build; raises when the environment names none.
std::string windowsProgram(const char* name) {
  const std::string& dir = windowsBuildDir();
  if (dir.empty())
    throw std::runtime_error("QUILL_E2E_TARGET=windows, but QUILL_WINDOWS_BUILD names no build");
  std::string path = (std::filesystem::path(dir) / name).string();
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error(path + " is missing");
  return path;
}

}  // namespace

const std::string& quillsepPath() {
  // Worked out on the first call and kept. If windowsProgram raises, the static stays
  // uninitialized and the next call tries again.
  static const std::string path =
      targetSystem() == System::kWindows ? windowsProgram("quillsep.exe") : QUILLSEP_BIN;
  return path;
}

const std::string& quillpackPath() {
  static const std::string path =
      targetSystem() == System::kWindows ? windowsProgram("quillpack.exe") : QUILLPACK_BIN;
  return path;
}

std::vector<std::string> launchCommand(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (targetSystem() == System::kWindows) command.push_back(wineLoader());
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

RunResult runTargetProgram(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options) {
  if (targetSystem() == System::kLinux) return runProcess(program, args, options);
  if (options.argv0) throw std::invalid_argument("a Windows program under wine takes no argv[0] of its own");
  std::vector<std::string> command = launchCommand(program, args);
  const std::string loader = command.front();
  command.erase(command.begin());
  // Only the name is compared, so a change that removes WINEDEBUG counts as well. Such a run gets
  // no loader trace and no second start, and its standard error is returned unfiltered.
  const bool ownDebug = std::any_of(options.env.begin(), options.env.end(),
                                    [](const auto& change) { return change.first == "WINEDEBUG"; });
  if (ownDebug) return runProcess(loader, command, options);
  // A copy, so the caller's options stay as they are. The added entry comes after the base
  // environment's WINEDEBUG=-all and replaces it in buildEnvironment.
  RunOptions traced = options;
  traced.env.emplace_back("WINEDEBUG", kLoaderTraceDebug);
  const std::string file = std::filesystem::path(program).filename().string();
  // The loop has no end condition of its own: the return below is taken at the latest when start
  // equals kWineStarts.
  for (int start = 1;; ++start) {
    RunResult run = runProcess(loader, command, traced);
    LoaderTrace trace = splitLoaderTrace(run.err, file);
    // Done before the return and before describe(), so neither the test nor the note below sees
    // the trace lines.
    run.err = std::move(trace.programErr);
    // Only a start that never mapped the program is made again: anything
    // that ran the program's code, also in part, counts as it ended.
    if (trace.reachedProgram || !run.out.empty() || start == kWineStarts) return run;
    std::fprintf(stderr, "[wine start %d of %d never reached %s: %s; starting it again]\n", start,
                 kWineStarts, file.c_str(), run.describe().c_str());
    // The pause grows with each failure: 200 ms after the first start, 400 ms after the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(200 * start));
  }
}

std::unique_ptr<ChildProcess> startTargetProgram(const std::string& program,
                                                 const std::vector<std::string>& args,
                                                 const RunOptions& options) {
  // Checked before anything is started, as in runTargetProgram. Unlike there, no loader trace is
  // asked for and a failed start is not repeated.
  if (targetSystem() == System::kWindows && options.argv0)
    throw std::invalid_argument("a Windows program under wine takes no argv[0] of its own");
  std::vector<std::string> command = launchCommand(program, args);
  const std::string first = command.front();
  command.erase(command.begin());
  return std::make_unique<ChildProcess>(first, command, childSetup(options));
}

RunResult runQuillsep(const std::vector<std::string>& args, const RunOptions& options) {
  return runTargetProgram(quillsepPath(), args, options);
}

RunResult runQuillpack(const std::vector<std::string>& args, const RunOptions& options) {
  return runTargetProgram(quillpackPath(), args, options);
}

const char* const kComponentLibraries[4] = {"libfuncdll.so", "libqelkrnl.so", "libpubkrnl.so",
                                            "libqelutils.so"};

std::string copiedLibraryPath(const std::string& dir, const char* library) {
  if (targetSystem() == System::kWindows) return (std::filesystem::path(dir) / library).string();
  // lexically_normal resolves ".." in the text alone, so the path need not exist yet.
  // copyOfQuillsep builds its library directory the same way, and the two must stay in step.
  return (std::filesystem::path(dir) / "bin" / QUILL_BIN_TO_LIBS / library).lexically_normal().string();
}

std::string builtLibraryPath(const std::string& library) {
  const std::filesystem::path bin = std::filesystem::path(quillsepPath()).parent_path();
  if (targetSystem() == System::kWindows) return (bin / library).string();
  return (bin / QUILL_BIN_TO_LIBS / library).lexically_normal().string();
}

std::string copyOfQuillsep(const std::string& dir) {
  namespace fs = std::filesystem;
  if (targetSystem() == System::kWindows) {
    const fs::path build = fs::path(quillsepPath()).parent_path();
    // copy_file raises when the target exists, so `dir` must not already hold a copy.
    fs::copy_file(quillsepPath(), fs::path(dir) / "quillsep.exe");
    for (const std::string& library : componentLibraries())
      fs::copy_file(build / library, fs::path(dir) / library);
    for (const auto& entry : fs::directory_iterator(dir)) chmod(entry.path().c_str(), 0755);
    chmod(dir.c_str(), 0755);
    return (fs::path(dir) / "quillsep.exe").string();
  }
  const fs::path builtLibraries = fs::path(quillsepPath()).parent_path() / QUILL_BIN_TO_LIBS;
  const fs::path bin = fs::path(dir) / "bin";
  const fs::path libraries = (bin / QUILL_BIN_TO_LIBS).lexically_normal();
  fs::create_directories(bin);
  // Created separately because the libraries' directory need not lie below bin.
  fs::create_directories(libraries);
  fs::copy_file(quillsepPath(), bin / "quillsep");
  for (const char* library : kComponentLibraries)
    fs::copy_file(builtLibraries / library, libraries / library);
  // Every level from dir down is open to every user, so that the copy runs
  // as any user, also when the build tree is not readable to them.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) chmod(entry.path().c_str(), 0755);
  chmod(dir.c_str(), 0755);
  return (bin / "quillsep").string();
}

std::vector<std::string> asNobody(const std::string& program, std::vector<std::string> args) {
  // The ids are numbers, so no account of that name has to exist. --clear-groups drops the
  // supplementary groups, which could otherwise still grant access. The program follows setpriv's
  // own options, so that everything after it goes to the program.
  std::vector<std::string> full = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
  full.insert(full.end(), args.begin(), args.end());
  return full;
}

}  // namespace quill::e2e
