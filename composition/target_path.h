// Where the source file of one function goes: PathName, the separator, the
// group sub-directories (with "d"), the function name and ".qef".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "funcdll/include/funcdll.h"
#include "platform/path_rules.h"

namespace quill {

// The group path as directory levels: ";" becomes a separator, one more
// separator ends a non-empty result, and the reserved characters of each
// level are replaced by their look-alikes, row after row of the table,
// each row working on the 8-bit text that the one before left. Separators
// are the system's own byte ("/" on POSIX systems, "\" on Windows), put in
// after every conversion, so that they stay separators in every code page.
// Made for the code page in use when it is constructed.
class SubDirPartMaker {
 public:
  SubDirPartMaker();
  std::string subDirPartOf(std::string_view groupPath) const;

 private:
  bool lookAlikesRoundTrip_;  // every look-alike survives the way back
};

struct TargetPath {
  std::string path;  // the ".qef" file
  std::string dir;   // its directory part, ending in a separator (or ":")
  bool contained;    // false when the path leaves PathName
};

// Composes the target of each entry of a run. PathName and the "d" option
// are fixed for the run; relative paths are taken below currentDir, or
// below the process's current directory when it is empty (which is then
// read only if PathName is relative; FileError when it cannot be).
class TargetPathComposer {
 public:
  TargetPathComposer(std::string pathName, bool createSubDir, std::string currentDir = std::string());

  // Never fails: an entry whose path would leave PathName comes back with
  // contained false.
  TargetPath composeTargetPath(const FuncEntry& entry);

  // A composed path that stays inside PathName, relative to it as the
  // system resolves it (platform::PathContainment::relativeBelow); nothing
  // for one that leaves it.
  std::optional<std::string> relativeToPathName(const std::string& path) const {
    return containment_.relativeBelow(path);
  }

 private:
  std::string pathName_;
  bool createSubDir_;
  platform::PathContainment containment_;
  SubDirPartMaker subDirParts_;
  // The entries of a group mostly follow each other: the last group path
  // and its directory levels.
  std::string lastGroupPath_;
  std::string lastSubDirPart_;
};

}  // namespace quill
