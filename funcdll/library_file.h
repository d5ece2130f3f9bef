// What the library component asks of the operating system about a library
// file before and while SQLite reads it. One implementation file per
// platform.
#pragma once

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
  // a writer keeps a slot longer.
  bool hold(const std::string& path, int waitMs);
  void release() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace quill::funcdll
