// libquillpause.so, loaded first with LD_PRELOAD: stops a program once in
// the middle of its reading, so that a test can change a file under it at
// a known moment. Each variable names one place to stop and a directory:
//   QUILL_PAUSE_READS="<count>:<directory>"  the count-th pread64 call of
//                                            the process (from 1);
//   QUILL_PAUSE_OPEN="<suffix>:<directory>"  the first open of a path that
//                                            ends in suffix, before it opens;
//   QUILL_PAUSE_READ="<suffix>:<directory>"  the first read from a file
//                                            whose path ends in suffix;
//   QUILL_PAUSE_RENAME="<suffix>:<directory>" the first rename to a path
//                                            that ends in suffix, before it.
// There the call first writes the process id into <directory>/paused (so
// that the test can signal it), then waits until <directory>/go exists
// (for at most 60 seconds) and goes on. Every other call goes straight to
// the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

template <typename Function>
Function realFunction(const char* name) {
  void* address = ::dlsym(RTLD_NEXT, name);
  if (address == nullptr) std::abort();
  return reinterpret_cast<Function>(address);
}

void waitForGo(const std::string& dir) {
  // Written under another name and renamed, so that the test never reads
  // a part of it.
  const std::string marker = dir + "/paused";
  const int fd = realFunction<int (*)(const char*, int, ...)>("open")((marker + ".new").c_str(),
                                                                      O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string pid = std::to_string(::getpid());
    if (::write(fd, pid.data(), pid.size()) < 0) std::abort();
    ::close(fd);
  }
  realFunction<int (*)(const char*, const char*)>("rename")((marker + ".new").c_str(), marker.c_str());
  const timespec pause = {0, 10'000'000};
  for (int i = 0; i < 6000 && ::access((dir + "/go").c_str(), F_OK) != 0; ++i) ::nanosleep(&pause, nullptr);
}

// The part of the variable before its last ":" and the directory after it;
// false when it is not set.
bool splitRequest(const char* variable, std::string& what, std::string& dir) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return false;
  const char* colon = std::strrchr(value, ':');
  if (colon == nullptr) return false;
  what.assign(value, colon);
  dir.assign(colon + 1);
  return true;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::atomic<long> preads{0};
std::atomic<bool> openPaused{false};
std::atomic<bool> readPaused{false};
std::atomic<bool> renamePaused{false};

void pauseAtPread() {
  std::string count;
  std::string dir;
  if (splitRequest("QUILL_PAUSE_READS", count, dir) && ++preads == std::atol(count.c_str())) waitForGo(dir);
}

void pauseAtOpen(const char* path) {
  std::string suffix;
  std::string dir;
  if (path == nullptr || openPaused || !splitRequest("QUILL_PAUSE_OPEN", suffix, dir)) return;
  if (endsWith(path, suffix) && !openPaused.exchange(true)) waitForGo(dir);
}

void pauseAtRead(int fd) {
  std::string suffix;
  std::string dir;
  if (readPaused || !splitRequest("QUILL_PAUSE_READ", suffix, dir)) return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target);
  if (length <= 0) return;
  if (endsWith(std::string_view(target, static_cast<size_t>(length)), suffix) && !readPaused.exchange(true)) {
    waitForGo(dir);
  }
}

void pauseAtRename(const char* to) {
  std::string suffix;
  std::string dir;
  if (to == nullptr || renamePaused || !splitRequest("QUILL_PAUSE_RENAME", suffix, dir)) return;
  if (endsWith(to, suffix) && !renamePaused.exchange(true)) waitForGo(dir);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  static const auto real = realFunction<int (*)(const char*, const char*)>("rename");
  pauseAtRename(to);
  return real(from, to);
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  static const auto real = realFunction<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  pauseAtPread();
  return real(fd, buffer, size, offset);
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = realFunction<ssize_t (*)(int, void*, size_t)>("read");
  pauseAtRead(fd);
  return real(fd, buffer, size);
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  static const auto real = realFunction<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  pauseAtOpen(path);
  return real(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  static const auto real = realFunction<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  pauseAtOpen(path);
  return real(path, flags, mode);
}

}  // extern "C"
