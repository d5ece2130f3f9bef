/*
 * Runs a program with fork and execve and carries bytes between it and the test. The constructor
 * prepares strings and descriptors, forks, and keeps the test's ends in inFd_, outFd_ and errFd_,
 * where -1 stands for closed. feed only queues bytes; they move in pump, which readUntil and wait
 * call in a loop, so nothing is sent or received outside those two. wait, or else the destructor,
 * reaps the child.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quill::test {
namespace {

[[noreturn]] void raiseSystem(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void makePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) raiseSystem("pipe2");
}

// Opens a pseudo-terminal: fds[0] the master, fds[1] the slave in raw mode.
void makeTerminal(int fds[2]) {
  fds[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fds[0] < 0) raiseSystem("posix_openpt");
  char name[128];
  if (grantpt(fds[0]) != 0 || unlockpt(fds[0]) != 0 || ptsname_r(fds[0], name, sizeof name) != 0) {
    // closeFd may change errno, which raiseSystem puts into its message, so the value is kept
    // across it.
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

int openOrRaise(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) raiseSystem("open " + path);
  return fd;
}

// The pointers go into the strings themselves and end with the null that execve requires, so
// `texts` must outlive them unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp, const char* cwd,
                            int stdinFd, int stdoutFd, int stderrFd) {
  // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE.
  signal(SIGPIPE, SIG_DFL);
  if (cwd != nullptr && chdir(cwd) != 0) _exit(126);
  // A copy made by dup2 lacks the close-on-exec flag, so the streams survive execve. A negative
  // stdinFd comes from StdinMode::kClosed.
  if (stdinFd < 0) {
    close(0);
  } else if (dup2(stdinFd, 0) < 0) {
    _exit(126);
  }
  if (dup2(stdoutFd, 1) < 0 || dup2(stderrFd, 2) < 0) _exit(126);
  execve(program, argv, envp);
  _exit(127);
}

// The descriptors of the child's standard streams: the child's ends
// (`child*`, closed in the parent once it runs) and the test's ends.
struct Streams {
  int childIn = -1;
  int childOut = -1;
  int childErr = -1;
  int in = -1;
  int out = -1;
  int err = -1;
  void closeChildEnds() {
    closeFd(childIn);
    closeFd(childOut);
    closeFd(childErr);
  }
};

Streams makeStreams(const ChildSetup& setup) {
  Streams streams;
  int fds[2];
  if (setup.stdinMode == StdinMode::kPipe) {
    makePipe(fds);
    streams.childIn = fds[0];
    streams.in = fds[1];
    // poll may report room for only a part of pending_. A blocking write of it all could stall the
    // test while the child itself waits for its output to be read.
    fcntl(streams.in, F_SETFL, O_NONBLOCK);
  } else if (setup.stdinMode == StdinMode::kPath) {
    streams.childIn = openOrRaise(setup.stdinPath, O_RDONLY);
  }
  if (setup.stdoutMode == StdoutMode::kPath) {
    streams.childOut = openOrRaise(setup.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);
  } else {
    // The master of a terminal is read like the read end of a pipe; once
    // the child has exited and the slave is closed it gives EIO.
    if (setup.stdoutMode == StdoutMode::kTerminal) {
      makeTerminal(fds);
    } else {
      makePipe(fds);
    }
    streams.childOut = fds[1];
    streams.out = fds[0];
    // With no reader left, even the child's first write fails; outFd_ is then -1 and pump follows
    // standard error alone.
    if (setup.stdoutMode == StdoutMode::kClosedPipe) closeFd(streams.out);
  }
  makePipe(fds);
  streams.childErr = fds[1];
  streams.err = fds[0];
  return streams;
}

}  // namespace

Deadline deadlineIn(std::chrono::seconds seconds) { return std::chrono::steady_clock::now() + seconds; }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const ChildSetup& setup) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argvText{setup.argv0.value_or(program)};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<std::string> envText = setup.env;
  // Built before fork, as allocating memory is not async-signal-safe in the child.
  const std::vector<char*> argv = pointersTo(argvText);
  const std::vector<char*> envp = pointersTo(envText);
  Streams streams = makeStreams(setup);
  const char* cwd = setup.cwd.empty() ? nullptr : setup.cwd.c_str();
  pid_ = fork();
  if (pid_ < 0) {
    const int error = errno;
    streams.closeChildEnds();
    for (int fd : {streams.in, streams.out, streams.err}) close(fd);
    errno = error;
    raiseSystem("fork");
  }
  if (pid_ == 0) {
    execChild(program.c_str(), argv.data(), envp.data(), cwd, streams.childIn, streams.childOut,
              streams.childErr);
  }
  // A write end left open here would keep the outputs from ever reaching their end.
  streams.closeChildEnds();
  inFd_ = streams.in;
  outFd_ = streams.out;
  errFd_ = streams.err;
}

ChildProcess::~ChildProcess() {
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void ChildProcess::feed(std::string_view bytes) {
  if (inFd_ >= 0) pending_ += bytes;
}

// While bytes are pending, the closing is left to writeInput, after the last of them.
void ChildProcess::endInput() {
  endInput_ = true;
  if (pending_.empty()) closeFd(inFd_);
}

// Sends what the pipe takes and keeps the rest: of 100 bytes with 60 written, 40 wait for the next
// round. EAGAIN and EINTR leave the queue as it is.
void ChildProcess::writeInput() {
  const ssize_t written = write(inFd_, pending_.data(), pending_.size());
  if (written > 0) {
    pending_.erase(0, static_cast<size_t>(written));
    if (pending_.empty() && endInput_) closeFd(inFd_);
  } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
    pending_.clear();  // the child stopped reading; what it did not take is lost
    closeFd(inFd_);
  }
}

// End of file and errors other than EINTR close `fd`, which takes it out of later rounds; the EIO
// of a terminal thus counts as an ordinary end.
void ChildProcess::readFrom(int& fd, std::string& sink) {
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    sink.append(buffer, static_cast<size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    closeFd(fd);
  }
}

bool ChildProcess::pump(Deadline deadline) {
  if (outFd_ < 0 && errFd_ < 0) return false;
  pollfd fds[3];
  int count = 0;
  if (outFd_ >= 0) fds[count++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[count++] = {errFd_, POLLIN, 0};
  // With nothing to send, the pipe is left out: its free space would make poll return at once,
  // round after round.
  if (inFd_ >= 0 && !pending_.empty()) fds[count++] = {inFd_, POLLOUT, 0};
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // The cast drops fractions, so 0.4 ms left counts as 0. True does not mean that anything was
  // read; callers check the deadline themselves.
  if (left.count() <= 0) return true;
  const int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count()));
  if (ready < 0 && errno != EINTR) raiseSystem("poll");
  for (int i = 0; i < count && ready > 0; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == inFd_) {
      writeInput();
    } else if (fds[i].fd == outFd_) {
      readFrom(outFd_, out_);
    } else {
      readFrom(errFd_, err_);
    }
  }
  return true;
}

size_t ChildProcess::readUntil(std::string_view text, size_t from, Deadline deadline) {
  while (true) {
    // Searched before the deadline is checked, so text that has already arrived is found even when
    // time is up. For "ok" in "is ok" the result is 3 + 2 = 5.
    const size_t found = out_.find(text, from);
    if (found != std::string::npos) return found + text.size();
    if (std::chrono::steady_clock::now() >= deadline || !pump(deadline)) return std::string::npos;
  }
}

bool ChildProcess::running() const {
  if (reaped_) return false;
  // With WNOHANG, waitid succeeds and si_pid stays 0 while the child has not exited.
  siginfo_t info{};
  // WNOWAIT: the child stays to be reaped by wait().
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

// Once the child is reaped, its number may belong to another process.
void ChildProcess::kill(int signal) {
  if (!reaped_) ::kill(pid_, signal);
}

ChildProcess::Ending ChildProcess::wait(Deadline deadline) {
  Ending ending;
  while (pump(deadline)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ending.timedOut = true;
      break;
    }
  }
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) raiseSystem("waitpid");
  }
  reaped_ = true;
  // A child ended by SIGKILL keeps exitStatus -1 and gets termSignal 9.
  if (WIFEXITED(status)) ending.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.termSignal = WTERMSIG(status);
  return ending;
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

}  // namespace quill::test
