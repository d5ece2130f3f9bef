// What `quill sync` asks of the system about the tree it keeps in step
// with a library, beyond writing files: the bytes and date of what stands
// at a path, the making of one directory level with the system's reason,
// and removing a file or an empty directory. One implementation file per
// platform; paths are 8-bit text in the code page, error codes the
// system's (errno on POSIX systems, GetLastError on Windows), 0 for
// success.
#pragma once

#include <cstdint>
#include <string>

namespace quill::platform {

struct ExistingFile {
  enum class Kind {
    kMissing,      // nothing stands at the path (or a level above is missing)
    kRegularFile,  // following links
    kOther,        // a directory, a device, a FIFO ...
  };
  Kind kind = Kind::kMissing;
  std::string bytes;         // a regular file's content
  int64_t modifiedTime = 0;  // the system's own measure (POSIX: nanoseconds since 1970; Windows: FILETIME)
  // A regular file that readExistingFile took as unchanged and did not
  // read: bytes is empty, the file holds what the caller knew it to hold.
  bool unread = false;
};

// What a caller knows a regular file held at some moment, so that the file
// need not be read when nothing about it changed since: its size, its
// modification time, and the moment (in the modification time's measure)
// after which any change to its bytes, its dates or its name would show in
// the time the system keeps of the file's last change of status.
struct KnownFile {
  int64_t size = 0;
  int64_t modifiedTime = 0;
  int64_t changedBefore = 0;
};

// Looks at the path, following links, and reads a regular file whole
// (a FIFO or a device is never opened). Gives 0, or the error that kept
// it from telling or reading (the kind is then not to be relied on). With
// known, a regular file of that size and modification time whose status
// changed last strictly before known->changedBefore is not read (unread).
// On Windows, where not every file system keeps the time of a file's last
// change of status, every regular file is read.
int readExistingFile(const std::string& path, ExistingFile& file, const KnownFile* known = nullptr);

// True when the file's modification time is exactly the one
// setModificationTime gives for the packed MS-DOS date and time; false for
// 0, which names no date.
bool hasModificationTime(const ExistingFile& file, uint32_t dosDateTime) noexcept;

// Makes one directory level (its parent must exist). Gives 0 when it was
// made or a directory (or a link to one) stands there, else the error;
// ENOENT (ERROR_PATH_NOT_FOUND) when a level above is missing. made, when
// given, tells the first case from the second.
int makeDirectoryLevel(const std::string& path, bool* made = nullptr);

// Removes the file (on Windows also a read-only one is refused, as
// everywhere else in the tool). Gives 0 or the error.
int removeFile(const std::string& path);

// Removes the directory if it is empty; gives 0, or the error (a
// directory that is not empty gives one too).
int removeEmptyDirectory(const std::string& path);

}  // namespace quill::platform
