// The changes `quill sync` makes in its directory, each whole or not at
// all: a file is written beside its place (or without a name, where the
// system has such files), dated and then moved there, so that after any
// interruption the path shows the old file or the new one. Several writers
// may work in one directory at once, each on paths of its own.
// Every failure raises FileError with a message that names the path and
// the system's reason.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace quill::sync {

class TreeWriter {
 public:
  // Makes dir and every missing level above it; a level this writer has
  // made or found is not looked at again.
  void ensureDirectory(const std::string& dir);
  // True when this writer made dir's last level itself: nothing stands in
  // it then but what the run put there.
  bool madeDirectory(const std::string& dir) const;
  // Writes bytes as the new file at path, dated from the time stamp as
  // quillsep dates it. With replace, a file at path is replaced; without,
  // anything that appeared there since makes it fail.
  void writeWhole(const std::string& path, std::string_view bytes, double timeStamp, bool replace);
  // Sets the file's modification time from the time stamp.
  void date(const std::string& path, double timeStamp);
  void remove(const std::string& path);

 private:
  std::unordered_set<std::string> knownDirectories_;
  std::unordered_set<std::string> madeDirectories_;
};

}  // namespace quill::sync
