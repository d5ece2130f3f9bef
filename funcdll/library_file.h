// What the library component asks of the operating system about library
// files: checking one before SQLite reads it, the reader slots of its
// write-ahead log, and the temporary file that a written library replaces
// its target with. One implementation file per platform. Paths are 8-bit
// text in the code page unless said otherwise; error codes are the
// system's (errno on POSIX systems, GetLastError on Windows).
#pragma once

#include <cstdint>
#include <string>

namespace quill::funcdll {

// Makes sure the file can be read as a library, without waiting on it:
// raises LibraryFileError (a message naming the file and the reason) when
// it is missing or unreadable, a directory, or anything else that is not a
// regular file (a FIFO, a device, a socket). A FIFO is refused without
// being opened, so that a writer waiting on it is not let in.
void checkLibraryFile(const char* fileName);

// Shared locks on the reader slots of a write-ahead log's shared-memory
// file, held as every reader holds one: while they are held, no writer
// copies the log back into the database or starts the log afresh, so the
// pages this reader takes from either stay as they were when it began.
// Nothing is created or written.
class WalReaderSlots {
 public:
  WalReaderSlots() = default;
  WalReaderSlots(const WalReaderSlots&) = delete;
  WalReaderSlots& operator=(const WalReaderSlots&) = delete;
  ~WalReaderSlots() { release(); }

  // Takes the locks on the shared-memory file at path when it exists,
  // waiting up to waitMs for a writer that holds one of the slots for a
  // moment. True when they are held or there is no such file; false when
  // a writer keeps a slot longer. The path is a name as SQLite hands it to
  // its file layer (UTF-8 on Windows).
  bool hold(const std::string& path, int waitMs);
  void release() noexcept;

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // the open file: a descriptor or a HANDLE
};

// A new, empty file beside path (in its directory, named after it) for a
// library that is written before it takes path's place; on POSIX systems
// it gets mode 0666 less the umask, as any new file. Gives its name.
// Raises LibraryFileError 'Cannot create function library "<path>":
// <reason>' when it cannot be made.
std::string createTemporaryBeside(const std::string& path);

// How replaceDurably went: error is 0 when target has been replaced, else
// the system error code of the step that failed. renameFailed tells the
// two steps apart: false when the data could not be stored, true when it
// was and the rename failed.
struct Replacement {
  int error = 0;
  bool renameFailed = false;
};

// Makes the data of the file at temporary durable, then renames the file
// over target, so that the new name never points to data still in flight.
// A directory at target is never replaced.
Replacement replaceDurably(const std::string& temporary, const std::string& target) noexcept;

// Removes the file at path; a failure is ignored.
void removeFile(const std::string& path) noexcept;

// The name under which SQLite is to open the file at path. SQLite takes a
// name beginning with "file:" as a URI and ":memory:" or an empty name as
// no file at all; a relative name is therefore given with "./" in front
// (".\" on Windows, where a name that begins with a drive or a separator
// is left as it is). On Windows the name is also converted from the ANSI
// code page to UTF-8, which SQLite's file layer expects there.
std::string sqliteFileName(const char* path);

}  // namespace quill::funcdll
