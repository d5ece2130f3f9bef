#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console.h"
#include "failure.h"
#include "text_codec.h"

namespace quill::platform {
namespace {

constexpr size_t kOutBufferSize = 64 * 1024;

struct OutState {
  char buffer[kOutBufferSize];
  size_t pending = 0;
  bool lineBuffered = false;
  bool closed = false;  // descriptor 1 was closed when the run started
};

struct InState {
  char buffer[4096];
  size_t start = 0;
  size_t end = 0;
  bool atEnd = false;
  bool closed = false;
};

OutState out;
InState in;

// A descriptor that was closed at start would be handed to the next file
// the run opens (the library, a ".qef"), and console text would go there.
// /dev/null holds the slot; the console still treats it as closed.
bool reserveIfClosed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int held = ::open("/dev/null", flags);
  if (held >= 0 && held != fd) {
    ::dup2(held, fd);
    ::close(held);
  }
  return true;
}

bool outIsTerminal() {
  static const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return terminal;
}

[[noreturn]] void raiseConsoleError(const char* what, int error) {
  raiseFailure(kConsoleError, std::string("Cannot ") + what + ": " + std::strerror(error));
}

// Writes the pending bytes; on failure they are dropped, since they can
// never be delivered, and the failure is raised.
void writePending() {
  if (out.closed && out.pending > 0) {
    out.pending = 0;
    raiseConsoleError("write to standard output", EBADF);
  }
  size_t done = 0;
  while (done < out.pending) {
    const ssize_t n = ::write(STDOUT_FILENO, out.buffer + done, out.pending - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      out.pending = 0;
      raiseConsoleError("write to standard output", error);
    }
    done += static_cast<size_t>(n);
  }
  out.pending = 0;
}

// Refills the input buffer; false at the end of input.
bool fillInput() {
  if (in.atEnd) return false;
  if (in.closed) raiseConsoleError("read from standard input", EBADF);
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, in.buffer, sizeof in.buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseConsoleError("read from standard input", errno);
    in.start = 0;
    in.end = static_cast<size_t>(n);
    if (n == 0) in.atEnd = true;
    return n > 0;
  }
}

}  // namespace

void initConsole() {
  std::signal(SIGPIPE, SIG_IGN);
  // A file outgrowing the size limit then fails its write (EFBIG), which the
  // per-function step reports, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  in.closed = reserveIfClosed(STDIN_FILENO, O_RDONLY);
  out.closed = reserveIfClosed(STDOUT_FILENO, O_WRONLY);
  reserveIfClosed(STDERR_FILENO, O_WRONLY);
  out.lineBuffered = !out.closed && outIsTerminal();
}

void writeOut(std::string_view text) {
  while (!text.empty()) {
    if (out.pending == kOutBufferSize) writePending();
    const size_t room = kOutBufferSize - out.pending;
    const size_t take = text.size() < room ? text.size() : room;
    std::memcpy(out.buffer + out.pending, text.data(), take);
    out.pending += take;
    text.remove_prefix(take);
  }
  if (out.lineBuffered && out.pending > 0 && std::memchr(out.buffer, '\n', out.pending) != nullptr)
    writePending();
}

std::string shownOnOut(std::string_view text) {
  return outIsTerminal() ? escapeControlChars(text) : std::string(text);
}

void flushOut() {
  if (out.pending > 0) writePending();
}

void dropPendingOut() noexcept { out.pending = 0; }

std::string readAnswerLine() {
  flushOut();
  std::string line;
  for (;;) {
    if (in.start == in.end && !fillInput()) break;
    const char* begin = in.buffer + in.start;
    const size_t available = in.end - in.start;
    const void* newline = std::memchr(begin, '\n', available);
    if (newline != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
      line.append(begin, length);
      in.start += length + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.append(begin, available);
    in.start = in.end;
  }
  // The last line of the input may end without a line break.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void writeErr(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void salvagePendingOut() noexcept {
  size_t done = 0;
  while (!out.closed && done < out.pending) {
    const ssize_t n = ::write(STDOUT_FILENO, out.buffer + done, out.pending - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.pending = 0;
}

}  // namespace quill::platform
