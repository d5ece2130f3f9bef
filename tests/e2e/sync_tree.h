// What `quill sync` tests look at: every file of a tree with the identity
// a change would alter (inode, modification and change time), so that
// "nothing touched" can be checked to the nanosecond.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>

namespace quill::e2e {

struct FileIdentity {
  std::string bytes;  // empty for a directory
  bool isDirectory = false;
  ino_t inode = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const FileIdentity& other) const;
};

// Every entry below root (not root itself), keyed by the relative path
// with "/"; a directory's key ends in "/".
using TreeIdentity = std::map<std::string, FileIdentity>;
TreeIdentity identifyTree(const std::string& root);

// The paths and bytes of the files only.
std::map<std::string, std::string> treeFiles(const std::string& root);

}  // namespace quill::e2e
