// Writing a file whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::runtime {

// Writes the pieces, one after the other, to a new file in the directory of
// path that gets the name path only when it is complete, so that path
// shows either its old content or all of the new. On POSIX systems that is
// an unnamed file linked into place or, where the file system has none, a
// temporary file renamed over path, and the new file gets mode 0666 less
// the umask; on Windows a temporary file that no one else may open while
// it is written, moved over path with MoveFileExW, write-through. With
// replace false, anything standing at path makes it fail (checked by the
// link, rename or move itself, so there is no window in which another file
// could slip in). A directory at path is never replaced. Raises
// "RuntimeError" with 'Cannot write "<path>": <reason>' on any failure,
// leaving nothing of the new file. One implementation file per platform;
// path is 8-bit text in the code page.
void writeFileWhole(const std::string& path, const std::vector<std::string_view>& pieces, bool replace);

}  // namespace quill::runtime
