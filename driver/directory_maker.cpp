#include "driver/directory_maker.h"

#include "platform/file_system.h"
#include "platform/path_rules.h"

namespace quill {
namespace {

// "a/b//" and "a/b" name the same directory; "/" stays "/". A separator is
// one byte.
std::string withoutTrailingSeparators(std::string dir) {
  while (dir.size() > 1 && platform::endsInSeparator(dir)) dir.pop_back();
  return dir;
}

}  // namespace

bool DirectoryMaker::ensure(std::string_view dir, std::vector<std::string>* made) {
  const std::string key = withoutTrailingSeparators(std::string(dir));
  if (key.empty()) return false;
  if (known_.count(key) != 0) return true;
  platform::DirectoryStatus status = platform::makeDirectory(key);
  if (status == platform::DirectoryStatus::kParentMissing) {
    // Levels are made from the deepest missing one's parent down, each once.
    // A path whose directory part is empty (a relative one of one level) or
    // the path itself (on Windows one that ends in a colon: a drive, or a
    // name that holds one) has nothing above it that making could bring
    // about.
    const std::string parent = platform::directoryPartOf(key);
    if (parent.empty() || parent.size() >= key.size() || !ensure(parent, made)) return false;
    status = platform::makeDirectory(key);
  }
  if (status == platform::DirectoryStatus::kMade && made != nullptr) made->push_back(key);
  if (status != platform::DirectoryStatus::kMade && status != platform::DirectoryStatus::kExisted)
    return false;
  known_.insert(key);
  return true;
}

bool DirectoryMaker::knows(std::string_view dir) const {
  return known_.count(withoutTrailingSeparators(std::string(dir))) != 0;
}

std::vector<std::string> DirectoryMaker::levelsOf(std::string_view dir) {
  std::vector<std::string> levels;
  std::string level = withoutTrailingSeparators(std::string(dir));
  while (!level.empty()) {
    levels.push_back(level);
    const std::string parent = platform::directoryPartOf(level);
    if (parent.size() >= level.size()) break;
    level = withoutTrailingSeparators(parent);
  }
  return levels;
}

}  // namespace quill
