#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "common/failure.h"
#include "funcdll/library_file.h"

namespace quill::funcdll {
namespace {

// The lock bytes of the reader slots in the shared-memory file of a
// write-ahead log, as SQLite's own locking lays them out: the lock area
// begins at byte 120, the five reader slots are its locks 3 to 7.
constexpr off_t kReaderSlotsOffset = 120 + 3;
constexpr off_t kReaderSlotCount = 5;

[[noreturn]] void raiseCannotOpen(const char* fileName, int error) {
  raiseFailure(kLibraryFileError, describeSystemError("open function library", fileName, error));
}

bool lockReaderSlots(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kReaderSlotsOffset;
  lock.l_len = kReaderSlotCount;
  return ::fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace

void checkLibraryFile(const char* fileName) {
  // The kind of file is settled before it is opened: opening a FIFO for
  // reading waits for a writer, or lets one in that is waiting.
  struct stat status {};
  if (::stat(fileName, &status) != 0) raiseCannotOpen(fileName, errno);
  if (S_ISDIR(status.st_mode)) raiseCannotOpen(fileName, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    raiseFailure(kLibraryFileError,
                 "Cannot open function library \"" + std::string(fileName) + "\": not a regular file");
  }
  // SQLite reports an unreadable file only as "unable to open database
  // file"; open(2) gives the reason.
  const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) raiseCannotOpen(fileName, errno);
  ::close(fd);
}

bool WalReaderSlots::hold(const std::string& path, int waitMs) {
  release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return true;  // no shared memory: no writer is at work
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return true;
  }
  // Measured by the clock: a pause lasts at least its millisecond, and
  // each attempt takes time of its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  const timespec pause = {0, 1'000'000};
  while (!lockReaderSlots(fd)) {
    if ((errno != EAGAIN && errno != EACCES) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    ::nanosleep(&pause, nullptr);
  }
  handle_ = fd;
  return true;
}

void WalReaderSlots::release() noexcept {
  // Closing the descriptor drops its locks.
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

SideFileKind sideFileKind(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return SideFileKind::kNone;
  if (S_ISREG(status.st_mode)) return SideFileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return SideFileKind::kDirectory;
  if (S_ISLNK(status.st_mode)) return SideFileKind::kLink;
  if (S_ISFIFO(status.st_mode)) return SideFileKind::kFifo;
  return SideFileKind::kOther;
}

namespace {

int openWithoutWaiting(const char* path, int flags, mode_t mode) {
  return ::open(path, flags | O_NONBLOCK, mode);
}

}  // namespace

void openSqliteFilesWithoutWaiting() {
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base != nullptr && base->iVersion >= 3 && base->xSetSystemCall != nullptr) {
    base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(openWithoutWaiting));
  }
}

std::string sqliteFileName(const char* path) {
  std::string name(path);
  if (name.empty() || name.front() != '/') name.insert(0, "./");
  return name;
}

}  // namespace quill::funcdll
