// Making the directory of each target, with every missing level, once per
// directory and run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace quill {

class DirectoryMaker {
 public:
  // Makes the directory and every missing level above it. Gives true when
  // it exists afterwards (an existing directory or a link to one counts as
  // made), false when a level cannot be made or something else stands in
  // the way. A directory this run has made or found is not looked at again.
  bool ensure(std::string_view dir);

 private:
  std::unordered_set<std::string> known_;
};

}  // namespace quill
