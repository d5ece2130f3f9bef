// A fresh directory for one test (or one test suite), removed with
// everything below it when the object goes.
#pragma once

#include <string>
#include <vector>

namespace quill::test {

class TempDir {
 public:
  // Makes a new directory below the system's temporary directory; raises
  // std::runtime_error when it cannot.
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Removes the tree with removeTree.
  ~TempDir();

  const std::string& path() const { return path_; }
  // The path of `relative` below this directory (not created).
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Creates the directory `relative` with its parents and gives its path.
  std::string makeDir(const std::string& relative) const;
  // The names directly inside the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// Removes `path` and, when it is a directory, everything below it: levels
// that a test made read-only or unreachable are opened up first, symbolic
// links are removed, never followed, and the walk goes by descriptor, so
// trees whose paths are longer than PATH_MAX go too. True when `path` is
// gone afterwards.
bool removeTree(const std::string& path);

}  // namespace quill::test
