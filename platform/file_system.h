// File-system calls of the tool, behind one small interface so that another
// platform can bring its own implementation. Paths are 8-bit text with "/"
// as the separator.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace quill::platform {

// The current directory, absolute. Raises FileError when it cannot be read.
std::string currentDirectory();

enum class DirectoryStatus {
  kMade,           // the directory was made, mode 0777 less the umask
  kExisted,        // a directory (or a link to one) was there already
  kParentMissing,  // a level above it does not exist
  kFailed,         // anything else: a file in the way, no permission, ...
};

// Makes one directory level; its parent must exist.
DirectoryStatus makeDirectory(const std::string& path);

// True when the path names a regular file, following symbolic links.
bool isRegularFile(const std::string& path);

// An open file that the caller writes and closes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes the file if still open, ignoring failures

  // Creates the file only when nothing stands at the path (O_EXCL).
  // Gives false when something does (a file, a directory, a link);
  // raises FileError for every other reason.
  bool createNew(const std::string& path);
  // Creates the file, or opens the regular file at the path (following
  // links) and cuts it to length zero at once. Raises FileError when that
  // fails or when what was opened is not a regular file.
  void createOrTruncate(const std::string& path);

  // Writes the file's whole content, repeating short writes. Raises
  // FileError on failure; the file then holds the bytes written until then.
  void writeContent(std::string_view bytes);
  // Sets the modification time, leaving the access time; ignores failures.
  void setModificationTime(std::time_t when) noexcept;
  // Closes the file. Raises FileError when closing reports a failure.
  void close();
  // Closes the file if it is open, ignoring failures.
  void closeQuietly() noexcept;

 private:
  int fd_ = -1;
  std::string path_;
  bool cutToNothing_ = false;  // an existing file whose content was cut
};

// Sets the modification time of the file at the path (following links),
// leaving its access time. Gives false when the time cannot be set: a
// missing file, or one this user may not date.
bool setModificationTime(const std::string& path, std::time_t when) noexcept;

}  // namespace quill::platform
