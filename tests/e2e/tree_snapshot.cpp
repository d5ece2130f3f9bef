/*
 * Records a directory tree as a sorted map and reads, writes, dates and probes single files. The
 * walk takes each entry's kind and time from lstat and the contents of regular files from
 * readFileBytes, so an unreadable file ends the snapshot with an exception. The local-time
 * conversion changes TZ for the whole process while it runs, so no other thread may use the
 * environment or local time meanwhile.
 */
#include "tests/e2e/tree_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace quill::e2e {

TreeSnapshot snapshotTree(const std::string& root, const std::string& excluded) {
  TreeSnapshot tree;
  std::error_code error;
  if (!std::filesystem::exists(root, error)) return tree;
  const std::filesystem::path skip =
      excluded.empty() ? std::filesystem::path() : std::filesystem::path(root) / excluded;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (!skip.empty() && it->path() == skip) {
      // Without this the next increment would descend into the excluded directory.
      it.disable_recursion_pending();
      continue;
    }
    // Lexical, so that a symbolic link is named by itself, not by its target.
    std::string relative = it->path().lexically_relative(root).string();
    struct stat info {};
    if (lstat(it->path().c_str(), &info) != 0) continue;
    TreeNode node;
    node.mtime = info.st_mtim;
    if (S_ISDIR(info.st_mode)) {
      node.isDirectory = true;
      relative += "/";
    } else if (S_ISLNK(info.st_mode)) {
      node.isSymlink = true;
    } else if (S_ISREG(info.st_mode)) {
      // Other kinds, such as a FIFO, keep empty bytes and are not opened, since reading one could
      // block.
      node.bytes = readFileBytes(it->path().string());
    }
    tree.emplace(relative, node);
  }
  return tree;
}

std::vector<std::string> treePaths(const TreeSnapshot& tree) {
  std::vector<std::string> paths;
  for (const auto& [path, node] : tree) paths.push_back(path);
  return paths;
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit on `bytes`; str() still gives "".
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a late error, such as a full disk, that the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void setFileMtime(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + path);
  }
}

bool pathExists(const std::string& path) {
  struct stat info {};
  // A dangling symbolic link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

time_t localEpoch(const std::string& tz, int year, int month, int day, int hour, int minute, int second) {
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv.
  std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TZ", tz.c_str(), 1);
  tzset();
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  time_t result = mktime(&parts);
  // An unset TZ must be unset again: an empty one would mean UTC, not the system's default zone.
  if (previous)
    setenv("TZ", previous->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  return result;
}

}  // namespace quill::e2e
