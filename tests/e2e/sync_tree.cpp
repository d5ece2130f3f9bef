/*
 * Records a directory tree as a map from relative path to identity, so that two walks can be
 * compared with ==. identifyTree does the only walk; treeFiles calls it and keeps just the bytes
 * of what is no directory.
 */
#include "tests/e2e/sync_tree.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/tree_snapshot.h"

namespace quill::e2e {

bool FileIdentity::operator==(const FileIdentity& other) const {
  // The C struct timespec has no == of its own, so both of its fields are compared by hand.
  const auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return bytes == other.bytes && isDirectory == other.isDirectory && inode == other.inode &&
         same(mtime, other.mtime) && same(ctime, other.ctime);
}

TreeIdentity identifyTree(const std::string& root) {
  TreeIdentity tree;
  // A missing root counts as an empty tree; the directory iterator would throw on it.
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info;
    // lstat describes a symbolic link itself, so a link is neither directory nor regular file
    // here: it is listed with empty bytes.
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    std::string key = std::filesystem::relative(entry.path(), root).generic_string();
    FileIdentity identity;
    identity.isDirectory = S_ISDIR(info.st_mode);
    if (identity.isDirectory) key += '/';
    if (S_ISREG(info.st_mode)) identity.bytes = readFileBytes(entry.path().string());
    identity.inode = info.st_ino;
    identity.mtime = info.st_mtim;
    identity.ctime = info.st_ctim;
    tree.emplace(std::move(key), std::move(identity));
  }
  return tree;
}

std::map<std::string, std::string> treeFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (auto& [path, identity] : identifyTree(root)) {
    if (!identity.isDirectory) files.emplace(path, std::move(identity.bytes));
  }
  return files;
}

}  // namespace quill::e2e
