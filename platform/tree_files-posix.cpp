#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/tree_files.h"

namespace quill::platform {
namespace {

int64_t nanosecondsOf(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Every write, truncation, date set, rename or link count change moves
// the file's change time to the clock's present, which no one can set
// back: a change time before the moment means no change since.
bool isUnchanged(const struct stat& info, const KnownFile& known) {
  return info.st_size == known.size && nanosecondsOf(info.st_mtim) == known.modifiedTime &&
         nanosecondsOf(info.st_ctim) < known.changedBefore;
}

// Reads to the end. A regular file gives fewer bytes than asked only at
// its end, so one read of one byte more than its size settles it unless
// the file grew meanwhile.
int readOpenFile(int fd, std::string& bytes, off_t size) {
  bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t asked = bytes.size() - filled;
    const ssize_t n = ::read(fd, bytes.data() + filled, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    filled += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked) break;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  return 0;
}

}  // namespace

int readExistingFile(const std::string& path, ExistingFile& file, const KnownFile* known) {
  file = ExistingFile();
  // One call settles a file that is as known; anything else is opened and
  // looked at again below.
  struct stat seen;
  if (known != nullptr && ::stat(path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) &&
      isUnchanged(seen, *known)) {
    file.kind = ExistingFile::Kind::kRegularFile;
    file.modifiedTime = nanosecondsOf(seen.st_mtim);
    file.unread = true;
    return 0;
  }
  // O_NONBLOCK: a FIFO or a device must not make the open wait; it changes
  // nothing for a regular file, which is read. A directory opens too and
  // is told by its kind.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    // Nothing there, or a link to nothing.
    if (error == ENOENT || error == ENOTDIR) return 0;
    // A socket, or a device without its driver.
    if (error == ENXIO) file.kind = ExistingFile::Kind::kOther;
    return error == ENXIO ? 0 : error;
  }
  struct stat info;
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    file.kind = ExistingFile::Kind::kOther;
  } else if (error == 0) {
    file.kind = ExistingFile::Kind::kRegularFile;
    file.modifiedTime = nanosecondsOf(info.st_mtim);
    error = readOpenFile(fd, file.bytes, info.st_size);
  }
  ::close(fd);
  return error;
}

bool hasModificationTime(const ExistingFile& file, uint32_t dosDateTime) noexcept {
  const std::optional<int64_t> when = modificationTimeOf(dosDateTime);
  return when && file.modifiedTime == *when;
}

int makeDirectoryLevel(const std::string& path, bool* made) {
  if (made != nullptr) *made = false;
  if (::mkdir(path.c_str(), 0777) == 0) {
    if (made != nullptr) *made = true;
    return 0;
  }
  const int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return error;
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int removeEmptyDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

}  // namespace quill::platform
