#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/std_streams.h"

namespace quill::platform {
namespace {

bool closedAtStart[3] = {false, false, false};

int descriptorOf(StdStream stream) {
  switch (stream) {
    case StdStream::kIn:
      return STDIN_FILENO;
    case StdStream::kOut:
      return STDOUT_FILENO;
    case StdStream::kErr:
      break;
  }
  return STDERR_FILENO;
}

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

}  // namespace

void prepareStdStreams() noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  // A file outgrowing the size limit then fails its write (EFBIG), which the
  // per-function step reports, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  closedAtStart[0] = reserveIfClosed(STDIN_FILENO, O_RDONLY);
  closedAtStart[1] = reserveIfClosed(STDOUT_FILENO, O_WRONLY);
  closedAtStart[2] = reserveIfClosed(STDERR_FILENO, O_WRONLY);
}

bool isStreamClosed(StdStream stream) noexcept { return closedAtStart[static_cast<int>(stream)]; }

bool isStreamTerminal(StdStream stream) noexcept {
  return !isStreamClosed(stream) && ::isatty(descriptorOf(stream)) == 1;
}

std::size_t writeToStream(StdStream stream, const char* bytes, std::size_t size, int* error) noexcept {
  if (isStreamClosed(stream)) {
    *error = EBADF;
    return 0;
  }
  for (;;) {
    const ssize_t n = ::write(descriptorOf(stream), bytes, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    *error = n < 0 ? errno : EIO;
    return 0;
  }
}

long readFromStream(StdStream stream, char* bytes, std::size_t size, int* error) noexcept {
  if (isStreamClosed(stream)) {
    *error = EBADF;
    return -1;
  }
  for (;;) {
    const ssize_t n = ::read(descriptorOf(stream), bytes, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    *error = errno;
    return -1;
  }
}

void toReportCodePage(char*, std::size_t) noexcept {}

}  // namespace quill::platform
