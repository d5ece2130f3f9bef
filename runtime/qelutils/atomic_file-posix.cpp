#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/failure.h"
#include "runtime/qelutils/atomic_file.h"

namespace quill::runtime {
namespace {

[[noreturn]] void raiseWriteFailure(const std::string& path, int error) {
  raiseFailure(kRuntimeError, describeSystemError("write", path, error));
}

// "<path>.XXXXXX" keeps the temporary file recognisable beside its target;
// a base name too long for that suffix falls back to a short hidden name in
// the same directory, so a name that fits as a target never fails here.
std::string temporaryTemplate(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t baseLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  if (baseLength + 7 <= NAME_MAX) return path + ".XXXXXX";
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".stm-XXXXXX";
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Writes every piece with as few calls as the system allows, repeating
// short writes.
bool writeAll(int fd, const std::vector<std::string_view>& pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  size_t next = 0;
  while (next < left.size()) {
    const int count = static_cast<int>(std::min<size_t>(left.size() - next, IOV_MAX));
    ssize_t written = writev(fd, left.data() + next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    while (written > 0) {
      iovec& first = left[next];
      const size_t taken = std::min(static_cast<size_t>(written), first.iov_len);
      first.iov_base = static_cast<char*>(first.iov_base) + taken;
      first.iov_len -= taken;
      written -= static_cast<ssize_t>(taken);
      if (first.iov_len == 0) ++next;
    }
  }
  return true;
}

// Renames without replacing: renameat2 where the file system supports it,
// else a hard link (which never replaces either) and removal of the name.
int renameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from, to) != 0) return -1;
  unlink(from);
  return 0;
}

// The file's directory, for an unnamed file made in it.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes through a named temporary file, renamed into place.
void writeThroughNamedTemporary(const std::string& path, const std::vector<std::string_view>& pieces,
                                bool replace) {
  std::string temp = temporaryTemplate(path);
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');

  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) raiseWriteFailure(path, errno);

  int error = 0;
  if (fchmod(fd, 0666 & ~currentUmask()) != 0 || !writeAll(fd, pieces)) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    const int renamed =
        replace ? rename(name.data(), path.c_str()) : renameNoReplace(name.data(), path.c_str());
    if (renamed != 0) error = errno;
  }
  if (error != 0) {
    unlink(name.data());
    raiseWriteFailure(path, error);
  }
}

// Gives the unnamed file open as fd (also reachable as `self` below /proc)
// the name path. Naming it by the descriptor alone spares the look-up
// through /proc, but needs a privilege most users lack; once refused, it is
// not tried again.
int linkByDescriptor(int fd, const char* self, const char* path) {
  static bool byDescriptor = true;
  if (byDescriptor) {
    if (linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    // Without the privilege the call fails as if the file had no name.
    if (errno == ENOENT && access(self, F_OK) != 0) return -1;
    byDescriptor = false;
  }
  return linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

// The bytes through an unnamed file in the target's directory, which gets
// its name only once it is complete: one change to the directory instead
// of a create and a rename, and nothing to clean up after a failure. Gives
// false, with nothing written, where the file system has no unnamed files.
bool writeThroughUnnamedFile(const std::string& path, const std::vector<std::string_view>& pieces,
                             bool replace) {
  const int fd = open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    raiseWriteFailure(path, errno);
  }
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int error = writeAll(fd, pieces) ? 0 : errno;
  if (error == 0 && linkByDescriptor(fd, self, path.c_str()) != 0) {
    error = errno;
    if (error == EEXIST && replace) {
      // Something is there already: name the file beside it, then rename
      // it over the old one (which refuses a directory).
      std::string temp = temporaryTemplate(path);
      std::vector<char> name(temp.begin(), temp.end());
      name.push_back('\0');
      const int made = mkostemp(name.data(), O_CLOEXEC);
      if (made < 0) {
        error = errno;
      } else {
        close(made);
        unlink(name.data());
        error = 0;
        if (linkat(AT_FDCWD, self, AT_FDCWD, name.data(), AT_SYMLINK_FOLLOW) != 0) {
          error = errno;
        } else if (rename(name.data(), path.c_str()) != 0) {
          error = errno;
          unlink(name.data());
        }
      }
    } else if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) {
      // No /proc to name the file through.
      close(fd);
      return false;
    }
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) raiseWriteFailure(path, error);
  return true;
}

}  // namespace

void writeFileWhole(const std::string& path, const std::vector<std::string_view>& pieces, bool replace) {
  if (path.empty()) raiseWriteFailure(path, ENOENT);
  if (!writeThroughUnnamedFile(path, pieces, replace)) writeThroughNamedTemporary(path, pieces, replace);
}

}  // namespace quill::runtime
