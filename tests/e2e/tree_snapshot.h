// Everything below a directory at one moment: relative paths, file bytes
// and modification times; and small helpers to read and write single files.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace quill::e2e {

struct TreeNode {
  bool isDirectory = false;
  bool isSymlink = false;  // not followed; `bytes` stays empty
  std::string bytes;       // empty for a directory
  timespec mtime{};
};

// Keys are paths relative to the root; a directory's key ends in "/".
// Symbolic links are not followed. A missing root gives an empty map.
using TreeSnapshot = std::map<std::string, TreeNode>;
// `excluded`, a path relative to the root, is left out with everything below it.
TreeSnapshot snapshotTree(const std::string& root, const std::string& excluded = {});

// The keys of a snapshot, in their (byte) order.
std::vector<std::string> treePaths(const TreeSnapshot& tree);

// The whole file; raises std::runtime_error when it cannot be read.
std::string readFileBytes(const std::string& path);
// Replaces the file with `bytes`; raises std::runtime_error on failure.
void writeFileBytes(const std::string& path, const std::string& bytes);
// Sets the modification (and access) time; raises on failure.
void setFileMtime(const std::string& path, time_t seconds);
bool pathExists(const std::string& path);  // lstat succeeds

// Seconds since the epoch of a local time under the time zone `tz`
// (tm_isdst = -1), computed in this process with TZ set for the call.
time_t localEpoch(const std::string& tz, int year, int month, int day, int hour, int minute, int second);

}  // namespace quill::e2e
