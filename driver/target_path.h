// Where the source file of one function goes: PathName, "/", the group
// sub-directories (with "d"), the function name and ".qef".
#pragma once

#include <string>
#include <string_view>

#include "funcdll.h"

namespace quill {

// The group path as directory levels: ";" becomes a separator, one more
// separator ends a non-empty result, and the reserved characters of each
// level are replaced by their look-alikes, row after row of the table,
// each row working on the 8-bit text that the one before left. Separators
// are written as "\", which the composed path then turns into "/". Made
// for the code page in use when it is constructed.
class SubDirPartMaker {
 public:
  SubDirPartMaker();
  std::string subDirPartOf(std::string_view groupPath) const;

 private:
  bool lookAlikesRoundTrip_;  // every look-alike survives the way back
};

// Every backslash that is a character of its own (never the trail byte of
// a double-byte character) becomes "/".
std::string mapBackslashes(std::string path);

// The absolute, lexically normalised form of a path: repeated "/" read as
// one, "." dropped, ".." drops the level before it and stays at the root.
// A relative path (the empty one included) is taken below currentDir.
std::string normalizePath(std::string_view path, std::string_view currentDir);

// False for a PathName that is absolute once its backslashes are
// separators: its targets never need the current directory.
bool pathNameNeedsCurrentDirectory(const std::string& pathName);

struct TargetPath {
  std::string path;  // the ".qef" file
  std::string dir;   // its directory part, ending in "/"
  bool contained;    // false when the path leaves PathName
};

// Composes the target of each entry of a run. PathName, the "d" option and
// the current directory are fixed for the run; the current directory may
// be empty when pathNameNeedsCurrentDirectory says it is not needed.
class TargetPathComposer {
 public:
  TargetPathComposer(std::string pathName, bool createSubDir, std::string currentDir);

  // Never fails: an entry whose path would leave PathName comes back with
  // contained false.
  TargetPath composeTargetPath(const FuncEntry& entry);

 private:
  bool liesInsidePathName(const std::string& path) const;

  std::string pathName_;
  bool createSubDir_;
  std::string currentDir_;
  std::string mappedPathName_;  // PathName with its backslashes as "/"
  std::string normalizedBase_;  // PathName, absolute and normalised
  SubDirPartMaker subDirParts_;
  // The entries of a group mostly follow each other: the last group path
  // and its directory levels, separated by "/".
  std::string lastGroupPath_;
  std::string lastSubDirPart_;
};

}  // namespace quill
