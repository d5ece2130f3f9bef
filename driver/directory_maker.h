// Making the directory of each target, with every missing level, once per
// directory and run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quill {

class DirectoryMaker {
 public:
  // Makes the directory and every missing level above it. Gives true when
  // it exists afterwards (an existing directory or a link to one counts as
  // made), false when a level cannot be made or something else stands in
  // the way. A directory this run has made or found is not looked at again.
  // When `made` is given, every level made by this call is added to it,
  // the highest first, also when a lower one then fails.
  bool ensure(std::string_view dir, std::vector<std::string>* made = nullptr);

  // True when ensure has made or found the directory before: it would not
  // look at it again.
  bool knows(std::string_view dir) const;

  // The levels that ensure may make or look at for the directory, the
  // deepest first, each as ensure names it.
  static std::vector<std::string> levelsOf(std::string_view dir);

 private:
  std::unordered_set<std::string> known_;
};

}  // namespace quill
