// The members of TempDir that are the same on every system; making and
// removing the directory are in temp_dir-<system>.cpp.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>

namespace quill::test {

TempDir::~TempDir() { removeTree(path_); }

std::string TempDir::makeDir(const std::string& relative) const {
  std::filesystem::create_directories(*this / relative);
  return *this / relative;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quill::test
