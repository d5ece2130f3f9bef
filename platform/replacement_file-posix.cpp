#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/file_system.h"
#include "platform/interrupt_cleanup.h"
#include "platform/replacement_file.h"

namespace quill::platform {
namespace {

// What writeThroughUnnamedFile gives where the file system has no unnamed
// files, or there is no /proc to name one through: no system error code.
constexpr int kNoUnnamedFiles = -1;

// The longest extension that the short fallback name keeps.
constexpr std::size_t kLongestStem = 8;

std::size_t levelStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of a target's last level, which names the hidden fallback
// ("stm" of "a.qef.stm"); "tmp" where it has none or a long one.
std::string_view fallbackStem(std::string_view level) {
  const std::size_t dot = level.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == level.size() || level.size() - dot - 1 > kLongestStem)
    return "tmp";
  return level.substr(dot + 1);
}

// A name that an interrupted run may have left: removed, whatever it is
// (a link is removed, not followed).
void removeLeftover(const std::string& name) { ::unlink(name.c_str()); }

// The same where the name is mostly not there: a look (which the system
// answers from its memory when the name was looked at before) costs less
// than a removal, which locks the directory even when nothing is there.
void removeAnyLeftover(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) removeLeftover(name);
}

// Whether name is still the file that was made as device and inode: a run
// writing the same target at the same time removes the name and makes it
// anew, and what it holds then is that run's, perhaps half written.
bool stillOurs(const std::string& name, std::uint64_t device, std::uint64_t inode) {
  struct stat now {};
  return ::lstat(name.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
}

// The directory an unnamed file for target is made in.
std::string directoryOf(const std::string& target) {
  const std::size_t start = levelStart(target);
  if (start == 0) return ".";
  return start == 1 ? "/" : target.substr(0, start - 1);
}

// Writes every piece with as few calls as the system allows, repeating
// short writes.
int writeAll(int fd, const std::vector<std::string_view>& pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t next = 0;
  while (next < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - next, IOV_MAX));
    ssize_t written = ::writev(fd, left.data() + next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    while (written > 0) {
      iovec& first = left[next];
      const std::size_t taken = std::min(static_cast<std::size_t>(written), first.iov_len);
      first.iov_base = static_cast<char*>(first.iov_base) + taken;
      first.iov_len -= taken;
      written -= static_cast<ssize_t>(taken);
      if (first.iov_len == 0) ++next;
    }
  }
  return 0;
}

// Renames without replacing: renameat2 where the file system supports it,
// else a hard link (which never replaces either) and removal of the name.
int renameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from, to) != 0) return errno;
  ::unlink(from);
  return 0;
}

// Sets the open file's last-write time, leaving its access time.
void setDescriptorTime(int fd, uint32_t dosDateTime) {
  const std::optional<int64_t> when = modificationTimeOf(dosDateTime);
  if (!when) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*when / 1000000000), 0}};
  ::futimens(fd, times);
}

int closeDescriptor(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// Naming an unnamed file by its descriptor alone spares the look-up through
// /proc, but needs a privilege most users lack; once refused, it is not
// tried again.
bool namingByDescriptor = true;

// A file without a name in the target's directory (O_TMPFILE), which is
// given the target's name only once it is complete: one change to the
// directory instead of a create and a rename, and nothing to remove after
// a failure.
class UnnamedFile {
 public:
  UnnamedFile() = default;
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // kNoUnnamedFiles where the file system has none.
  int open(const std::string& directory) {
    fd_ = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kNoUnnamedFiles : errno;
  }

  int write(const std::vector<std::string_view>& pieces) const { return writeAll(fd_, pieces); }

  void date(uint32_t dosDateTime) const { setDescriptorTime(fd_, dosDateTime); }

  // Gives the file the name path, which must be free (EEXIST otherwise);
  // kNoUnnamedFiles without /proc.
  int linkAs(const std::string& path) const {
    if (namingByDescriptor) {
      if (::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
      if (errno != ENOENT && errno != EPERM) return errno;
      // Refused for want of the privilege (ENOENT, as if the file had no
      // name, or EPERM).
      namingByDescriptor = false;
    }
    char self[64];  // the file as /proc shows it
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    return error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? kNoUnnamedFiles : error;
  }

  // Names the file beside target, under a name that a file made and
  // removed for the purpose held free, then renames it over target (which
  // replaces a file and refuses a directory).
  int linkOver(const std::string& target) const {
    const std::string name = temporaryNameFor(target);
    removeLeftover(name);
    if (const int error = linkAs(name); error != 0) return error;
    struct stat self {};
    if (::fstat(fd_, &self) != 0) return errno;
    if (!stillOurs(name, self.st_dev, self.st_ino)) return EBUSY;
    if (::rename(name.c_str(), target.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(name.c_str());
    return error;
  }

  int close() { return fd_ < 0 ? 0 : closeDescriptor(std::exchange(fd_, -1)); }

 private:
  int fd_ = -1;
};

// The pieces through an UnnamedFile named target; with replace, a file
// already there is replaced through a name beside it. kNoUnnamedFiles,
// with nothing left behind, where there is no unnamed file to be had.
// Taking a free name, it removes what an interrupted replacement left at
// temporaryNameFor(target), found by a look first (see writeFileWhole).
int writeThroughUnnamedFile(const std::string& target, const std::vector<std::string_view>& pieces,
                            bool replace, uint32_t dosDateTime) {
  UnnamedFile file;
  int error = file.open(directoryOf(target));
  if (error == 0) error = file.write(pieces);
  if (error == 0) file.date(dosDateTime);
  if (error == 0) error = file.linkAs(target);
  if (error == 0) {
    removeAnyLeftover(temporaryNameFor(target));
  } else if (error == EEXIST && replace) {
    error = file.linkOver(target);
  }
  const int closeError = file.close();
  return error != 0 ? error : closeError;
}

}  // namespace

std::string temporaryNameFor(const std::string& target) {
  const std::size_t start = levelStart(target);
  constexpr std::string_view kSuffix = ".quill-partial";
  if (target.size() - start + kSuffix.size() <= NAME_MAX) return target + std::string(kSuffix);
  const std::string_view stem = fallbackStem(std::string_view(target).substr(start));
  return target.substr(0, start) + "." + std::string(stem) + std::string(kSuffix);
}

int ReplacementFile::create(const std::string& target) {
  discard();
  if (target.empty()) return ENOENT;
  std::string name = temporaryNameFor(target);
  removeLeftover(name);
  // Made new, with the mode of any new file; a name taken again since the
  // removal is not written into.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  struct stat made {};
  if (::fstat(fd, &made) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return error;
  }
  target_ = target;
  path_ = std::move(name);
  handle_ = fd;
  device_ = made.st_dev;
  inode_ = made.st_ino;
  cleanupSlot_ = removeIfInterrupted(path_);
  return 0;
}

int ReplacementFile::write(const std::vector<std::string_view>& pieces) {
  return writeAll(static_cast<int>(handle_), pieces);
}

void ReplacementFile::setModificationTime(uint32_t dosDateTime) noexcept {
  if (handle_ != kNoHandle) setDescriptorTime(static_cast<int>(handle_), dosDateTime);
}

int ReplacementFile::close() {
  if (handle_ == kNoHandle) return 0;
  return closeDescriptor(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

int ReplacementFile::sync() {
  if (handle_ != kNoHandle) return ::fsync(static_cast<int>(handle_)) == 0 ? 0 : errno;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int ReplacementFile::moveIntoPlace(bool replace) {
  if (const int error = close(); error != 0) return error;
  if (!stillOurs(path_, device_, inode_)) return EBUSY;
  const int error = replace ? (::rename(path_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                            : renameNoReplace(path_.c_str(), target_.c_str());
  if (error != 0) return error;
  moved_ = true;
  keepIfInterrupted(std::exchange(cleanupSlot_, -1));
  return 0;
}

void ReplacementFile::discard() noexcept {
  if (handle_ != kNoHandle) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
  if (!path_.empty() && !moved_ && stillOurs(path_, device_, inode_)) ::unlink(path_.c_str());
  keepIfInterrupted(std::exchange(cleanupSlot_, -1));
  path_.clear();
  target_.clear();
  moved_ = false;
}

int writeFileWhole(const std::string& target, const std::vector<std::string_view>& pieces, bool replace,
                   uint32_t dosDateTime) {
  if (target.empty()) return ENOENT;
  const int error = writeThroughUnnamedFile(target, pieces, replace, dosDateTime);
  if (error != kNoUnnamedFiles) return error;
  ReplacementFile file;
  int failed = file.create(target);
  if (failed == 0) failed = file.write(pieces);
  if (failed == 0) file.setModificationTime(dosDateTime);
  if (failed == 0) failed = file.moveIntoPlace(replace);
  return failed;
}

}  // namespace quill::platform
