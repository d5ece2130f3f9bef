#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace quill::test {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the directory open as `dirFd`, "." and ".." left out.
std::vector<std::string> namesIn(int dirFd) {
  std::vector<std::string> names;
  const int copy = dup(dirFd);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  return names;
}

// One directory of the walk: its name in its parent and what is left in it.
struct Level {
  std::string name;
  std::vector<std::string> pending;
};

// Goes from the emptied level `fd` (the last of `levels`) back up to its
// parent, which it then removes; false when the parent does not open.
bool leaveLevel(int& fd, std::vector<Level>& levels) {
  const std::string emptied = levels.back().name;
  levels.pop_back();
  const int parent = openat(fd, "..", kDirectoryFlags);
  close(fd);
  if (parent < 0) return false;
  fd = parent;
  unlinkat(fd, emptied.c_str(), AT_REMOVEDIR);
  return true;
}

// Removes the entry `name` of the level `fd`, or, when it is a directory
// that opens, enters it as the new last of `levels`.
void removeOrEnter(int& fd, std::vector<Level>& levels, const std::string& name) {
  struct stat info {};
  if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    unlinkat(fd, name.c_str(), 0);
    return;
  }
  // Read, write and search permission, so that its entries can go.
  fchmodat(fd, name.c_str(), 0700, 0);
  const int child = openat(fd, name.c_str(), kDirectoryFlags);
  if (child < 0) {
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    return;
  }
  close(fd);
  fd = child;
  levels.push_back({name, namesIn(fd)});
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quill-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory from " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

bool removeTree(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;

  // Only the directory being emptied is open: a walk that kept every level
  // open would run out of descriptors in a tree a thousand levels deep. The
  // way back up is "..", which in a test's own tree is the level it came
  // from.
  chmod(path.c_str(), 0700);
  int fd = open(path.c_str(), kDirectoryFlags);
  if (fd < 0) return rmdir(path.c_str()) == 0;
  std::vector<Level> levels{{"", namesIn(fd)}};
  for (;;) {
    if (levels.back().pending.empty()) {
      if (levels.size() == 1) break;
      if (!leaveLevel(fd, levels)) return false;
      continue;
    }
    const std::string name = std::move(levels.back().pending.back());
    levels.back().pending.pop_back();
    removeOrEnter(fd, levels, name);
  }
  close(fd);
  return rmdir(path.c_str()) == 0;
}

}  // namespace quill::test
