#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_identity.h"

namespace quill::platform {

std::optional<FileIdentity> identityOf(const std::string& path) noexcept {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int usableProcessorCount() noexcept {
  // The processors this process may use, which taskset or a container may
  // make fewer than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace quill::platform
