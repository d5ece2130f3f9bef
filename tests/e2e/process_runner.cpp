#include "tests/e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/e2e/target_platform.h"

extern char** environ;

namespace quill::e2e {
namespace {

[[noreturn]] void raiseSystem(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void makePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) raiseSystem("pipe2");
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Opens a pseudo-terminal: fds[0] the master, fds[1] the slave in raw mode.
void makeTerminal(int fds[2]) {
  fds[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fds[0] < 0) raiseSystem("posix_openpt");
  char name[128];
  if (grantpt(fds[0]) != 0 || unlockpt(fds[0]) != 0 || ptsname_r(fds[0], name, sizeof name) != 0) {
    const int error = errno;
    closeFd(fds[0]);
    errno = error;
    raiseSystem("grantpt, unlockpt or ptsname_r");
  }
  fds[1] = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (fds[1] < 0 || tcgetattr(fds[1], &mode) != 0) {
    const int error = errno;
    closeFd(fds[0]);
    closeFd(fds[1]);
    errno = error;
    raiseSystem(std::string("open ") + name);
  }
  cfmakeraw(&mode);
  tcsetattr(fds[1], TCSANOW, &mode);
}

std::vector<std::string> buildEnvironment(const RunOptions& options) {
  const bool windows = targetSystem() == System::kWindows;
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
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
  for (const auto& [name, value] : options.env) {
    const std::string prefix = name + "=";
    std::erase_if(env, [&prefix](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const char* cwd,
                            int stdinFd, bool closeStdin, int stdoutFd, int stderrFd) {
  signal(SIGPIPE, SIG_DFL);
  if (cwd != nullptr && chdir(cwd) != 0) _exit(126);
  if (closeStdin) {
    close(0);
  } else if (dup2(stdinFd, 0) < 0) {
    _exit(126);
  }
  if (dup2(stdoutFd, 1) < 0 || dup2(stderrFd, 2) < 0) _exit(126);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::string RunResult::describe() const {
  std::string text = "exit status " + std::to_string(exitStatus);
  if (termSignal != 0) text += ", killed by signal " + std::to_string(termSignal);
  if (timedOut) text += ", timed out";
  return text + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
}

RunResult runProcess(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  // The runner writes into pipes whose reader may be gone.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> argvText;
  argvText.push_back(options.argv0.value_or(program));
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& text : argvText) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = buildEnvironment(options);
  std::vector<char*> envp;
  for (auto& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);

  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int stdinFd = -1;
  int stdoutFd = -1;
  if (options.stdinMode == StdinMode::kBytes) {
    makePipe(inPipe);
    stdinFd = inPipe[0];
  } else if (options.stdinMode == StdinMode::kPath) {
    stdinFd = open(options.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (stdinFd < 0) raiseSystem("open " + options.stdinPath);
  }
  if (options.stdoutMode == StdoutMode::kPath) {
    stdoutFd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (stdoutFd < 0) raiseSystem("open " + options.stdoutPath);
  } else {
    // The master of a terminal is read like the read end of a pipe; once
    // the child has exited and the slave is closed it gives EIO.
    if (options.stdoutMode == StdoutMode::kTerminal) {
      makeTerminal(outPipe);
    } else {
      makePipe(outPipe);
    }
    stdoutFd = outPipe[1];
    if (options.stdoutMode == StdoutMode::kClosedPipe) closeFd(outPipe[0]);
  }
  makePipe(errPipe);

  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
  pid_t pid = fork();
  if (pid < 0) raiseSystem("fork");
  if (pid == 0) {
    execChild(program.c_str(), argv.data(), envp.data(), cwd, stdinFd,
              options.stdinMode == StdinMode::kClosed, stdoutFd, errPipe[1]);
  }

  if (options.stdinMode == StdinMode::kBytes) closeFd(inPipe[0]);
  if (options.stdinMode == StdinMode::kPath) close(stdinFd);
  closeFd(outPipe[1]);
  if (options.stdoutMode == StdoutMode::kPath) close(stdoutFd);
  closeFd(errPipe[1]);

  int inFd = inPipe[1];
  int outFd = outPipe[0];
  int errFd = errPipe[0];
  if (inFd >= 0) fcntl(inFd, F_SETFL, O_NONBLOCK);

  RunResult result;
  std::string pending;  // input that may be sent now
  size_t nextExchange = 0;
  size_t promptSearchFrom = 0;
  if (options.dialogue.empty()) pending = options.stdinBytes;

  // Releases the answers whose prompts have been printed; the input ends
  // once the last one is sent.
  auto advanceDialogue = [&] {
    while (nextExchange < options.dialogue.size()) {
      const Exchange& step = options.dialogue[nextExchange];
      size_t found = result.out.find(step.prompt, promptSearchFrom);
      if (found == std::string::npos) return;
      promptSearchFrom = found + step.prompt.size();
      pending += step.answer;
      ++nextExchange;
    }
  };

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (outFd >= 0 || errFd >= 0) {
    if (!options.dialogue.empty()) advanceDialogue();
    bool inputDone = options.dialogue.empty() || nextExchange == options.dialogue.size();
    if (inFd >= 0 && pending.empty() && inputDone) closeFd(inFd);

    pollfd fds[3];
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0 && !pending.empty()) fds[count++] = {inFd, POLLOUT, 0};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    int ready = poll(fds, count, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) raiseSystem("poll");
    for (int i = 0; i < count && ready > 0; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t written = write(inFd, pending.data(), pending.size());
        if (written > 0) {
          pending.erase(0, static_cast<size_t>(written));
        } else if (written < 0 && errno != EAGAIN) {
          pending.clear();  // the child stopped reading; what it did not take is lost
          closeFd(inFd);
        }
        continue;
      }
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == outFd ? result.out : result.err;
      if (got > 0) {
        sink.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        if (fds[i].fd == outFd)
          closeFd(outFd);
        else
          closeFd(errFd);
      }
    }
  }
  closeFd(inFd);
  closeFd(outFd);
  closeFd(errFd);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) raiseSystem("waitpid");
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

std::string terminalUnavailableReason() {
  int fds[2] = {-1, -1};
  try {
    makeTerminal(fds);
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  closeFd(fds[0]);
  closeFd(fds[1]);
  return {};
}

namespace {

// A program of the Windows build; raises when the environment names none.
std::string windowsProgram(const char* name) {
  const std::string& dir = windowsBuildDir();
  if (dir.empty())
    throw std::runtime_error("QUILL_E2E_TARGET=windows, but QUILL_WINDOWS_BUILD names no build");
  const std::string path = (std::filesystem::path(dir) / name).string();
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error(path + " is missing");
  return path;
}

}  // namespace

const std::string& quillsepPath() {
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
  return runProcess(loader, command, options);
}

RunResult runQuillsep(const std::vector<std::string>& args, const RunOptions& options) {
  return runTargetProgram(quillsepPath(), args, options);
}

RunResult runQuillpack(const std::vector<std::string>& args, const RunOptions& options) {
  return runTargetProgram(quillpackPath(), args, options);
}

std::string setprivPath() {
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

const char* const kComponentLibraries[4] = {"libfuncdll.so", "libqelkrnl.so", "libpubkrnl.so",
                                            "libqelutils.so"};

std::string copiedLibraryPath(const std::string& dir, const char* library) {
  if (targetSystem() == System::kWindows) return (std::filesystem::path(dir) / library).string();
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
  std::vector<std::string> full = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
  full.insert(full.end(), args.begin(), args.end());
  return full;
}

}  // namespace quill::e2e
