// What the library component asks of the operating system about library
// files: checking one before SQLite reads it, the reader slots of its
// write-ahead log, and the name SQLite is to open one by. One
// implementation file per platform. Paths are 8-bit text in the code page
// unless said otherwise.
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
  // True while the locks are held (not when there was no file to hold).
  bool held() const noexcept { return handle_ != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;  // the open file: a descriptor or a HANDLE
};

// What stands at the path of a side file (a rollback journal or a
// write-ahead log) that SQLite is about to open for a library, looked at
// without following a link and without opening it: a FIFO there would
// make the open wait for a writer. The path is a name as SQLite hands it
// to its file layer (UTF-8 on Windows).
enum class SideFileKind { kNone, kRegular, kDirectory, kLink, kFifo, kOther };
SideFileKind sideFileKind(const std::string& path);

// Makes SQLite's own file layer (the default VFS, which the read-only VFS
// opens files through) open every file without waiting: with O_NONBLOCK
// on POSIX systems, where opening a FIFO waits for its other end, so that
// one put in the place of a file after it was looked at makes the open
// fail rather than hang. Reading and writing a regular file do not change.
// Nothing on Windows. Call once, before SQLite opens a file.
void openSqliteFilesWithoutWaiting();

// The name under which SQLite is to open the file at path. SQLite takes a
// name beginning with "file:" as a URI and ":memory:" or an empty name as
// no file at all; a relative name is therefore given with "./" in front
// (".\" on Windows, where a name that begins with a drive or a separator
// is left as it is). On Windows the name is also converted from the ANSI
// code page to UTF-8, which SQLite's file layer expects there.
std::string sqliteFileName(const char* path);

}  // namespace quill::funcdll
