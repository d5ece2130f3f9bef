// libquillpause.so, loaded first with LD_PRELOAD: stops a program in the
// middle of its reading, once, so that a test can change the file under it
// at a known moment.
//
// QUILL_PAUSE_READS="<count>:<directory>": the count-th pread64 call of the
// process (counted from 1) first makes the file <directory>/paused, then
// waits until <directory>/go exists (for at most 60 seconds) before it
// reads. Every other call goes straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using Pread = ssize_t (*)(int, void*, size_t, off64_t);

std::atomic<long> reads{0};

void pauseIfAsked() {
  const char* value = std::getenv("QUILL_PAUSE_READS");
  if (value == nullptr) return;
  char* rest = nullptr;
  const long count = std::strtol(value, &rest, 10);
  if (rest == nullptr || *rest != ':' || ++reads != count) return;
  const std::string dir(rest + 1);
  const int marker = ::open((dir + "/paused").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (marker >= 0) ::close(marker);
  const timespec pause = {0, 10'000'000};
  for (int i = 0; i < 6000 && ::access((dir + "/go").c_str(), F_OK) != 0; ++i) ::nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, size_t size,
                                                                  off64_t offset) {
  static const auto real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread64"));
  if (real == nullptr) std::abort();
  pauseIfAsked();
  return real(fd, buffer, size, offset);
}
