// Reading a tree of files, as quillpack reads its source tree: the entries
// of one directory, and the bytes and time of one file. One
// implementation file per platform. Paths and names are 8-bit text in the
// code page (on Windows converted from the system's UTF-16 names); error
// codes are the system's (errno on POSIX systems, GetLastError on
// Windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::platform {

enum class EntryKind {
  kDirectory,
  kRegularFile,
  // Anything else, and a symbolic link (on Windows any reparse point)
  // whatever it points to: such an entry is never followed.
  kOther,
};

struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

struct DirectoryListing {
  enum class Failure {
    kNone,
    kOpen,  // the directory could not be opened: no entries
    kRead,  // reading it failed after the entries listed
    kKind,  // the kind of the last entry listed could not be told
  };
  // "." and ".." left out, in the order the system gives them.
  std::vector<DirectoryEntry> entries;
  Failure failure = Failure::kNone;
  int error = 0;  // the system error code of the failure
};

// The entries of the directory at path; the listing stops at the first
// failure.
DirectoryListing listDirectory(const std::string& path);

// A local civil time, as the system converts a file's time to the local
// time zone.
struct LocalTime {
  long long year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;
  int minute;
  int second;
};

struct FileContent {
  std::string bytes;
  // The file's modification time; nothing when the system gives it no
  // local time.
  std::optional<LocalTime> modified;
};

// What readRegularFile gives of its own, besides 0 and the system's error
// codes (which are never negative).
inline constexpr int kNotARegularFile = -1;  // a FIFO, a device, a directory put there since the listing
inline constexpr int kOverTheLimit = -2;     // larger than maxBytes

// Reads the regular file at path, without following a symbolic link or
// reparse point and without waiting on it: what is there is looked at
// before it is opened, a FIFO is never opened, and anything but a regular
// file gives kNotARegularFile. At most the size the file had when it was
// opened is read (a file still being appended to ends there), and a file
// larger than maxBytes is not read at all (kOverTheLimit), so the memory
// taken is bounded by maxBytes. On Windows the file is opened by its full
// path in the form that bypasses device names ("\\?\"), so that a file
// named "COM1.qef" or "nul.qef" is read as the file it is. Gives 0, or the
// system error code.
int readRegularFile(const std::string& path, FileContent& content, std::uint64_t maxBytes);

}  // namespace quill::platform
