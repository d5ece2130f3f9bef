// A program that a test runs as a child process: started with its argument
// list, environment, working directory and standard streams, then fed on
// its standard input, read on its standard output and error, killed and
// waited for. Every test that starts a program starts it through this type
// (the end-to-end tests mostly through runProcess, tests/e2e/process_runner.h,
// which feeds, reads and waits in one call). POSIX only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::test {

enum class StdinMode {
  kPipe,    // a pipe that feed() writes and endInput() closes
  kPath,    // the file or directory at `stdinPath` is opened read-only
  kClosed,  // descriptor 0 is closed altogether
};

enum class StdoutMode {
  kCapture,     // a pipe that the test reads
  kPath,        // the file at `stdoutPath` (for example /dev/full or /dev/null)
  kClosedPipe,  // a pipe whose read end was closed before the child starts
  // A pseudo-terminal in raw mode, read like the pipe: the child's standard
  // output is a terminal, and its bytes arrive as it wrote them ("\n" is
  // not made "\r\n").
  kTerminal,
};

// How a child is set up. Standard error is always a pipe that the test reads.
struct ChildSetup {
  std::string cwd{};                   // empty: the test's own
  std::optional<std::string> argv0{};  // none: the program path
  std::vector<std::string> env{};      // the whole environment, "NAME=value" each
  StdinMode stdinMode = StdinMode::kPipe;
  std::string stdinPath{};
  StdoutMode stdoutMode = StdoutMode::kCapture;
  std::string stdoutPath{};
};

using Deadline = std::chrono::steady_clock::time_point;
Deadline deadlineIn(std::chrono::seconds seconds);

class ChildProcess {
 public:
  // Starts `program` (a path; no search) with `args` as argv[1...]. SIGPIPE
  // is set back to its default in the child, so that the child's own
  // handling is what is tested; the test itself ignores it from here on, as
  // it writes into pipes whose reader may be gone. Raises std::runtime_error
  // when the child cannot be set up; a program that cannot be executed
  // gives exit status 127, a working directory that cannot be entered 126.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup);
  // Kills and reaps a child that still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Queues `bytes` for standard input (kPipe); they go out while the
  // child is read (readUntil, wait). What the child does not take before it
  // closes its input is lost.
  void feed(std::string_view bytes);
  // Closes standard input once everything fed has gone out.
  void endInput();

  // Sends what was fed and reads both outputs until `out()` holds `text`
  // at or after `from`; gives the position just past it, or npos when the
  // output ended or the deadline passed first.
  size_t readUntil(std::string_view text, size_t from, Deadline deadline);

  // What the child wrote so far on its standard output and error.
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // True while the child has not exited (it is not reaped here).
  bool running() const;
  // Sends `signal` to the child, if it has not been reaped yet.
  void kill(int signal);

  struct Ending {
    int exitStatus = -1;  // -1 when the child did not exit normally
    int termSignal = 0;   // the signal that ended it, 0 if none
    bool timedOut = false;
  };
  // Sends what was fed, reads both outputs to their end and reaps the
  // child; at the deadline it is killed (SIGKILL) and `timedOut` set.
  // Call once.
  Ending wait(Deadline deadline);

 private:
  // One round of poll over the open descriptors, until the deadline;
  // false when nothing is left to read.
  bool pump(Deadline deadline);
  void readFrom(int& fd, std::string& sink);
  void writeInput();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool endInput_ = false;
  std::string pending_;  // fed, not yet sent
  std::string out_;
  std::string err_;
};

// Empty when a pseudo-terminal can be had for StdoutMode::kTerminal, else
// the reason why not.
std::string terminalUnavailableReason();

}  // namespace quill::test
