// File-system calls of the tool, behind one small interface with one
// implementation file per platform. Paths are 8-bit text in the code page
// with the system's separators (path_rules.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill::platform {

enum class DirectoryStatus {
  kMade,           // the directory was made (POSIX: mode 0777 less the umask)
  kExisted,        // a directory (or a link to one) was there already
  kParentMissing,  // a level above it does not exist
  kFailed,         // anything else: a file in the way, no permission, ...
};

// Makes one directory level; its parent must exist.
DirectoryStatus makeDirectory(const std::string& path);

// True when the path names a regular file, following symbolic links (on
// Windows: anything but a directory or a device).
bool isRegularFile(const std::string& path);

// True when anything stands at the path (a file, a directory, a link,
// even a dangling one); false when nothing does or it cannot be told.
bool pathExists(const std::string& path);

// An open file that the caller writes and closes.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes the file if still open, ignoring failures

  // Creates the file, opened for reading and writing and not shared, only
  // when nothing stands at the path.
  // Gives false when something does (a file, a directory, a link);
  // raises FileError for every other reason.
  bool createNew(const std::string& path);
  // Creates the file, or opens the regular file at the path (following
  // links) and cuts it to length zero at once. Raises FileError when that
  // fails or when what was opened is not a regular file.
  void createOrTruncate(const std::string& path);
  // The same, but a regular file that already holds exactly the content is
  // neither cut nor written: it stays open for the caller to date and
  // close, and the call gives true. Otherwise the file is cut to length
  // zero at once (or made) and the call gives false. The file is opened for
  // writing before it is read, so a file that may not be written still
  // raises FileError; a read that fails counts as a difference.
  bool openForReplacing(const std::string& path, std::string_view content);

  // Writes the file's whole content, repeating short writes. Raises
  // FileError on failure; the file then holds the bytes written until then.
  void writeContent(std::string_view bytes);
  // Sets the last-write time, leaving the access (and creation) time, to
  // a packed MS-DOS date and time taken as local time, the way the system
  // converts local times; ignores failures. 0, which names no date,
  // changes nothing.
  void setModificationTime(uint32_t dosDateTime) noexcept;
  // Closes the file. Raises FileError when closing reports a failure.
  void close();
  // Closes the file if it is open, ignoring failures.
  void closeQuietly() noexcept;

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // a descriptor, or a Windows HANDLE
  std::string path_;
  bool cutToNothing_ = false;  // an existing file whose content was cut
};

// The same for the existing file at the path (following links; on Windows
// opened for writing only and not shared). Gives false when the time
// cannot be set: no date, a missing file, or one this user may not date.
bool setModificationTime(const std::string& path, uint32_t dosDateTime) noexcept;

// The modification time that setModificationTime gives a file for the
// packed MS-DOS date and time, in the system's own measure (POSIX:
// nanoseconds since 1970; Windows: a FILETIME's 100-nanosecond ticks).
// Nothing for 0 or a local time that names no moment.
std::optional<int64_t> modificationTimeOf(uint32_t dosDateTime) noexcept;

}  // namespace quill::platform
