// The library file and its side files as seen from outside, between two
// reads: whether a writer changed, made or removed one of them meanwhile.
// One implementation file per platform.
#pragma once

#include <cstdint>

namespace quill::funcdll {

// One file: whether something is there, and when it is, what tells one
// version of it from the next: its identity (the inode and device on POSIX
// systems; 0 on Windows, which has none without opening the file), its
// size and the time of its last change (in the system's finest unit).
struct FileLook {
  bool exists = false;
  std::uint64_t identity = 0;
  std::uint64_t size = 0;
  std::int64_t changed = 0;
  bool operator==(const FileLook&) const = default;
};

// The library, its write-ahead log and the log's shared memory, by the
// names SQLite gives them beside it (fileName + "-wal", "-shm"). A writer
// that starts makes the shared memory, one that writes changes the log or
// the library.
struct LibraryLook {
  FileLook database;
  FileLook log;
  FileLook sharedMemory;
  bool operator==(const LibraryLook&) const = default;
};

// Looks at the three files (fileName is 8-bit text in the code page);
// a name that cannot be looked at counts as nothing there.
LibraryLook lookAtLibrary(const char* fileName);

}  // namespace quill::funcdll
