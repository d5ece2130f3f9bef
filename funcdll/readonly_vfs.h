// A SQLite VFS for reading a library and nothing else. It opens the
// database and, when they exist, its write-ahead log and rollback journal
// read-only, and never creates, changes or removes a file:
// - the shared memory that a write-ahead log needs is kept in this
//   process's own memory instead of a "-shm" file beside the library (the
//   reader slots of an existing one are locked as a reader's are, see
//   WalReaderSlots), and a missing log reads as an empty one;
// - temporary files are refused: the reader keeps SQLite's temporary
//   storage in memory, so none is ever needed;
// - a removal that SQLite asks for is not made.
// Everything else (locks, reads, names, time) is the default VFS's.
#pragma once

#include <string>

namespace quill::funcdll {

// The name to pass to sqlite3_open_v2; registered on first use.
const char* readOnlyVfsName();

// How long the VFS waits for a writer that holds a reader slot, in ms.
inline constexpr int kReaderSlotWaitMs = 5000;

// A file-control opcode of this VFS: sqlite3_file_control(db, "main", op,
// &held) sets the int `held` to 1 when the reader slots of the library's
// shared memory are held (so that no writer can change what this
// connection reads), to 0 when there was no shared memory to hold them in.
inline constexpr int kReaderSlotsHeldOp = 0x51534C54;

}  // namespace quill::funcdll

namespace quill::funcdll {

// The side file (a rollback journal or a write-ahead log) that the VFS
// last refused to open because something other than a regular file stood
// at its name, as the suffix of its name ("-wal", "-journal") and words for
// what stood there ("a FIFO"); both empty when none was refused. Taking it
// clears it. A side file is looked at before it is opened, and a FIFO is
// never opened: the open would wait for a writer.
struct RefusedSideFile {
  std::string suffix;
  std::string what;
};
RefusedSideFile takeRefusedSideFile();

}  // namespace quill::funcdll
