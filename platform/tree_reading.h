// Reading a tree of files, as quillpack reads its source tree: the entries
// of one directory, and the bytes and time of one file. One
// implementation file per platform. Paths and names are 8-bit text in the
// code page (on Windows converted from the system's UTF-16 names); error
// codes are the system's (errno on POSIX systems, GetLastError on
// Windows).
#pragma once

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

// Reads the regular file at path, to its end (also when it grew since it
// was listed), without following a symbolic link or reparse point. Gives
// 0, or the system error code; one that is no regular file (a link put
// there since the listing) gives a code of its own.
int readRegularFile(const std::string& path, FileContent& content);

}  // namespace quill::platform
