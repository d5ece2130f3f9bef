// The changes `quill sync` makes in its directory, each whole or not at
// all: a file is written beside its place, dated and then moved there, so
// that after any interruption the path shows the old file or the new one.
// Every failure raises FileError with a message that names the path and
// the system's reason.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace quill::sync {

class TreeWriter {
 public:
  // Makes dir and every missing level above it; a level this run has made
  // or found is not looked at again.
  void ensureDirectory(const std::string& dir);
  // Writes bytes as the new file at path, dated from the time stamp as
  // quillsep dates it. With replace, a file at path is replaced; without,
  // anything that appeared there since makes it fail.
  void writeWhole(const std::string& path, std::string_view bytes, double timeStamp, bool replace);
  // Sets the file's modification time from the time stamp.
  void date(const std::string& path, double timeStamp);
  void remove(const std::string& path);

 private:
  std::unordered_set<std::string> knownDirectories_;
};

}  // namespace quill::sync
