#include "funcdll/readonly_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "funcdll/library_file.h"

namespace quill::funcdll {
namespace {

constexpr const char* kName = "quill-readonly";
constexpr int kWriteFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE;

sqlite3_vfs* baseVfs = nullptr;

// The wal-index, private to this connection.
struct PrivateShm {
  std::vector<void*> regions;
  ~PrivateShm() {
    for (void* region : regions) std::free(region);
  }
};

// What SQLite allocates for each open file: our part, then the base VFS's
// file, which the real files are opened into.
struct ShimFile {
  sqlite3_file base;      // pMethods: one of the method tables below
  sqlite3_file* real;     // the base VFS's file; null for an empty log
  PrivateShm* shm;        // the database only
  WalReaderSlots* slots;  // the database only
};

constexpr size_t kRealOffset = (sizeof(ShimFile) + 15) / 16 * 16;

ShimFile* shim(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return shim(file)->real; }

// --- files opened from disk (the database, an existing log or journal) ---

int realClose(sqlite3_file* file) {
  ShimFile* f = shim(file);
  const int rc = f->real->pMethods != nullptr ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  f->real->pMethods = nullptr;
  delete f->shm;
  delete f->slots;
  f->shm = nullptr;
  f->slots = nullptr;
  return rc;
}
int realRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int refuseTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int noSync(sqlite3_file*, int) { return SQLITE_OK; }
int realFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return real(file)->pMethods->xFileSize(real(file), size);
}
int realLock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int realUnlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int realCheckReservedLock(sqlite3_file* file, int* out) {
  return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int realFileControl(sqlite3_file* file, int op, void* argument) {
  return real(file)->pMethods->xFileControl(real(file), op, argument);
}
int databaseFileControl(sqlite3_file* file, int op, void* argument) {
  if (op != kReaderSlotsHeldOp) return realFileControl(file, op, argument);
  const WalReaderSlots* slots = shim(file)->slots;
  *static_cast<int*>(argument) = slots != nullptr && slots->held() ? 1 : 0;
  return SQLITE_OK;
}
int realSectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int realDeviceCharacteristics(sqlite3_file* file) {
  return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// A single connection uses the private wal-index: every lock is granted.
int shmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** out) {
  ShimFile* f = shim(file);
  if (f->shm == nullptr) f->shm = new (std::nothrow) PrivateShm;
  if (f->shm == nullptr) return SQLITE_NOMEM;
  std::vector<void*>& regions = f->shm->regions;
  if (static_cast<size_t>(region) >= regions.size()) {
    if (!extend) {
      *out = nullptr;
      return SQLITE_OK;
    }
    try {
      // Room first, so that a block once allocated always has its place.
      regions.reserve(static_cast<size_t>(region) + 1);
      while (regions.size() <= static_cast<size_t>(region)) {
        void* made = std::calloc(1, static_cast<size_t>(regionSize));
        if (made == nullptr) return SQLITE_NOMEM;
        regions.push_back(made);
      }
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    }
  }
  *out = regions[static_cast<size_t>(region)];
  return SQLITE_OK;
}
int shmLock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
// Only this connection, on its one thread, reads and writes the private
// wal-index: the order of the thread's own accesses is all it needs.
void shmBarrier(sqlite3_file*) { std::atomic_signal_fence(std::memory_order_seq_cst); }
int shmUnmap(sqlite3_file* file, int) {
  ShimFile* f = shim(file);
  delete f->shm;
  f->shm = nullptr;
  return SQLITE_OK;
}

const sqlite3_io_methods kDatabaseMethods = {
    .iVersion = 2,
    .xClose = realClose,
    .xRead = realRead,
    .xWrite = refuseWrite,
    .xTruncate = refuseTruncate,
    .xSync = noSync,
    .xFileSize = realFileSize,
    .xLock = realLock,
    .xUnlock = realUnlock,
    .xCheckReservedLock = realCheckReservedLock,
    .xFileControl = databaseFileControl,
    .xSectorSize = realSectorSize,
    .xDeviceCharacteristics = realDeviceCharacteristics,
    .xShmMap = shmMap,
    .xShmLock = shmLock,
    .xShmBarrier = shmBarrier,
    .xShmUnmap = shmUnmap,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

const sqlite3_io_methods kOtherFileMethods = {
    .iVersion = 1,
    .xClose = realClose,
    .xRead = realRead,
    .xWrite = refuseWrite,
    .xTruncate = refuseTruncate,
    .xSync = noSync,
    .xFileSize = realFileSize,
    .xLock = realLock,
    .xUnlock = realUnlock,
    .xCheckReservedLock = realCheckReservedLock,
    .xFileControl = realFileControl,
    .xSectorSize = realSectorSize,
    .xDeviceCharacteristics = realDeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

// --- a write-ahead log that does not exist: empty, and stays so ----------

int emptyClose(sqlite3_file*) { return SQLITE_OK; }
int emptyRead(sqlite3_file*, void* buffer, int amount, sqlite3_int64) {
  std::memset(buffer, 0, static_cast<size_t>(amount));
  return SQLITE_IOERR_SHORT_READ;
}
int emptyFileSize(sqlite3_file*, sqlite3_int64* size) {
  *size = 0;
  return SQLITE_OK;
}
int emptyLock(sqlite3_file*, int) { return SQLITE_OK; }
int emptyCheckReservedLock(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int emptyFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int emptySectorSize(sqlite3_file*) { return 4096; }
int emptyDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kEmptyLogMethods = {
    .iVersion = 1,
    .xClose = emptyClose,
    .xRead = emptyRead,
    .xWrite = refuseWrite,
    .xTruncate = refuseTruncate,
    .xSync = noSync,
    .xFileSize = emptyFileSize,
    .xLock = emptyLock,
    .xUnlock = emptyLock,
    .xCheckReservedLock = emptyCheckReservedLock,
    .xFileControl = emptyFileControl,
    .xSectorSize = emptySectorSize,
    .xDeviceCharacteristics = emptyDeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

// --- the VFS ---------------------------------------------------------------

// Points the parts of ours at nothing, and the base VFS's file at its
// place behind them, before anything is opened: a file whose open fails
// needs no closing.
ShimFile* prepare(sqlite3_file* file) {
  ShimFile* f = shim(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
  f->real->pMethods = nullptr;
  f->shm = nullptr;
  f->slots = nullptr;
  return f;
}

// Opens the file itself read-only, never creating it.
int openReal(const char* name, ShimFile* f, int flags, int* outFlags) {
  const int readFlags = (flags & ~kWriteFlags) | SQLITE_OPEN_READONLY;
  int opened = 0;
  const int rc = baseVfs->xOpen(baseVfs, name, f->real, readFlags, &opened);
  if (rc != SQLITE_OK) {
    if (f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
    f->real->pMethods = nullptr;
    return rc;
  }
  if (outFlags != nullptr) *outFlags = opened | SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

// Holds the reader slots of the library's -shm file. Nothing may be thrown
// through SQLite: the one thing that can be, a lack of memory for the
// name, comes back as SQLITE_NOMEM.
int holdReaderSlots(WalReaderSlots& slots, const char* name) {
  try {
    return slots.hold(std::string(name) + "-shm", kReaderSlotWaitMs) ? SQLITE_OK : SQLITE_BUSY;
  } catch (...) {
    return SQLITE_NOMEM;
  }
}

// The library itself, with the reader slots of its write-ahead log held
// for as long as it is open.
int openDatabase(const char* name, ShimFile* f, int flags, int* outFlags) {
  f->slots = new (std::nothrow) WalReaderSlots;
  if (f->slots == nullptr) return SQLITE_NOMEM;
  int rc = openReal(name, f, flags, outFlags);
  if (rc == SQLITE_OK) rc = holdReaderSlots(*f->slots, name);
  if (rc != SQLITE_OK) {
    realClose(&f->base);
    return rc;
  }
  f->base.pMethods = &kDatabaseMethods;
  return SQLITE_OK;
}

// The last side file refused, for the reader's message. One thread reads
// a library at a time.
RefusedSideFile refusedSideFile;

const char* describeKind(SideFileKind kind) {
  switch (kind) {
    case SideFileKind::kDirectory:
      return "a directory";
    case SideFileKind::kLink:
      return "a symbolic link";
    case SideFileKind::kFifo:
      return "a FIFO";
    default:
      return "no regular file";
  }
}

// Refuses anything but a regular file at a side file's name, before it is
// opened. Gives SQLITE_OK for a regular file (or none, which the open then
// reports as usual).
int checkSideFile(const char* name, int flags) {
  try {
    const SideFileKind kind = sideFileKind(name);
    if (kind == SideFileKind::kNone || kind == SideFileKind::kRegular) return SQLITE_OK;
    refusedSideFile = {(flags & SQLITE_OPEN_WAL) ? "-wal" : "-journal", describeKind(kind)};
    return SQLITE_CANTOPEN;
  } catch (...) {
    return SQLITE_NOMEM;
  }
}

// A rollback journal or write-ahead log that is there, read-only.
int openSideFile(const char* name, ShimFile* f, int flags, int* outFlags) {
  int rc = checkSideFile(name, flags);
  if (rc != SQLITE_OK) return rc;
  rc = openReal(name, f, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  f->base.pMethods = &kOtherFileMethods;
  return SQLITE_OK;
}

// The write-ahead log: the one that is there, or else an empty one, which
// is never made on the disk.
int openLog(const char* name, ShimFile* f, int flags, int* outFlags) {
  int exists = 0;
  const int rc = baseVfs->xAccess(baseVfs, name, SQLITE_ACCESS_EXISTS, &exists);
  if (rc != SQLITE_OK) return rc;
  if (exists) return openSideFile(name, f, flags, outFlags);
  f->real = nullptr;
  if (outFlags != nullptr) *outFlags = SQLITE_OPEN_WAL | SQLITE_OPEN_READONLY;
  f->base.pMethods = &kEmptyLogMethods;
  return SQLITE_OK;
}

int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* f = prepare(file);
  // Temporary files (no name) and super-journals are never needed.
  if (name == nullptr) return SQLITE_CANTOPEN;
  if (flags & SQLITE_OPEN_MAIN_DB) return openDatabase(name, f, flags, outFlags);
  if (flags & SQLITE_OPEN_WAL) return openLog(name, f, flags, outFlags);
  if (flags & SQLITE_OPEN_MAIN_JOURNAL) return openSideFile(name, f, flags, outFlags);
  return SQLITE_CANTOPEN;
}

// SQLite asks for a removal only of a log or journal that it takes to be
// stale; reading goes on as if it had been made.
int keepFile(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }

int accessFile(sqlite3_vfs*, const char* name, int flags, int* out) {
  return baseVfs->xAccess(baseVfs, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return baseVfs->xFullPathname(baseVfs, name, size, out);
}
int randomness(sqlite3_vfs*, int size, char* out) { return baseVfs->xRandomness(baseVfs, size, out); }
int sleepFor(sqlite3_vfs*, int microseconds) { return baseVfs->xSleep(baseVfs, microseconds); }
int currentTime(sqlite3_vfs*, double* out) { return baseVfs->xCurrentTime(baseVfs, out); }
int lastError(sqlite3_vfs*, int size, char* out) { return baseVfs->xGetLastError(baseVfs, size, out); }
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  if (baseVfs->iVersion >= 2 && baseVfs->xCurrentTimeInt64 != nullptr) {
    return baseVfs->xCurrentTimeInt64(baseVfs, out);
  }
  double days = 0;
  const int rc = baseVfs->xCurrentTime(baseVfs, &days);
  *out = static_cast<sqlite3_int64>(days * 86'400'000.0);
  return rc;
}

sqlite3_vfs* registeredVfs() {
  static sqlite3_vfs vfs = [] {
    sqlite3_initialize();
    openSqliteFilesWithoutWaiting();
    baseVfs = sqlite3_vfs_find(nullptr);
    // Extensions are never loaded: no xDl* calls.
    return sqlite3_vfs{.iVersion = 2,
                       .szOsFile = static_cast<int>(kRealOffset) + baseVfs->szOsFile,
                       .mxPathname = baseVfs->mxPathname,
                       .pNext = nullptr,
                       .zName = kName,
                       .pAppData = nullptr,
                       .xOpen = openFile,
                       .xDelete = keepFile,
                       .xAccess = accessFile,
                       .xFullPathname = fullPathname,
                       .xDlOpen = nullptr,
                       .xDlError = nullptr,
                       .xDlSym = nullptr,
                       .xDlClose = nullptr,
                       .xRandomness = randomness,
                       .xSleep = sleepFor,
                       .xCurrentTime = currentTime,
                       .xGetLastError = lastError,
                       .xCurrentTimeInt64 = currentTimeInt64,
                       .xSetSystemCall = nullptr,
                       .xGetSystemCall = nullptr,
                       .xNextSystemCall = nullptr};
  }();
  static const int registered = sqlite3_vfs_register(&vfs, 0);
  (void)registered;
  return &vfs;
}

}  // namespace

const char* readOnlyVfsName() { return registeredVfs()->zName; }

RefusedSideFile takeRefusedSideFile() { return std::exchange(refusedSideFile, RefusedSideFile{}); }

}  // namespace quill::funcdll
