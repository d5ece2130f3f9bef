#include "atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "failure.h"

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

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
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

}  // namespace

void writeFileWhole(const std::string& path, std::string_view bytes, bool replace) {
  if (path.empty()) raiseWriteFailure(path, ENOENT);
  std::string temp = temporaryTemplate(path);
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');

  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) raiseWriteFailure(path, errno);

  int error = 0;
  if (fchmod(fd, 0666 & ~currentUmask()) != 0 || !writeAll(fd, bytes)) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    const int renamed = replace ? rename(name.data(), path.c_str()) : renameNoReplace(name.data(), path.c_str());
    if (renamed != 0) error = errno;
  }
  if (error != 0) {
    unlink(name.data());
    raiseWriteFailure(path, error);
  }
}

}  // namespace quill::runtime
