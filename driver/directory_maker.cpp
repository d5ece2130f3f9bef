#include "directory_maker.h"

#include "file_system.h"

namespace quill {
namespace {

// "a/b//" and "a/b" name the same directory; "/" stays "/".
std::string_view withoutTrailingSlashes(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir;
}

}  // namespace

bool DirectoryMaker::ensure(std::string_view dir) {
  const std::string key(withoutTrailingSlashes(dir));
  if (key.empty()) return false;
  if (known_.count(key) != 0) return true;
  platform::DirectoryStatus status = platform::makeDirectory(key);
  if (status == platform::DirectoryStatus::kParentMissing) {
    // Levels are made from the deepest missing one's parent down, each once.
    const size_t slash = key.rfind('/');
    if (slash == std::string::npos || !ensure(std::string_view(key).substr(0, slash + 1))) return false;
    status = platform::makeDirectory(key);
  }
  if (status != platform::DirectoryStatus::kMade && status != platform::DirectoryStatus::kExisted)
    return false;
  known_.insert(key);
  return true;
}

}  // namespace quill
