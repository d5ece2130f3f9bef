/* The function library component: loads a function library file into a
 * FuncList of FuncEntry records in its own memory, and writes such files.
 *
 * Every text is zero-terminated 8-bit text in the environment's code page;
 * a null text address reads as empty text. The list and everything
 * reachable from it belong to the component from NewFuncList until
 * FreeFuncList and do not change after ReadAllFuncFromFile has returned.
 *
 * Failures are raised as quill::Failure (see failure.h), never returned. */
#ifndef QUILL_FUNCDLL_H
#define QUILL_FUNCDLL_H

#include <stddef.h>
#include <stdint.h>

#include "common/include/quill_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One function. The layout is binding: callers read the fields in place. */
typedef struct FuncEntry {
  void* reserved0;      /* 0: not read by callers */
  double timeStamp;     /* 8: local time, days since 1899-12-30 00:00 */
  const char* name;     /* 16 */
  int64_t position;     /* 24: the row's position, which orders the list */
  const char* modified; /* 32: the modified value as stored; null for NULL */
  /* 40: the stored lengths of name, text, groupPath and modified in bytes,
   * zero bytes included: a text's bytes after a zero byte are there too. */
  uint64_t nameLength;      /* 40 */
  uint64_t textLength;      /* 48 */
  uint64_t groupPathLength; /* 56 */
  uint64_t modifiedLength;  /* 64 */
  char reserved72[8];       /* 72: not read by callers */
  const char* text;         /* 80: the source text */
  void* reserved88;         /* 88: not read by callers */
  const char* groupPath;    /* 96: group names separated by ';' */
} FuncEntry;

typedef struct FuncList {
  int32_t count;       /* 0: number of entries */
  int32_t reserved4;   /* 4: not read by callers */
  FuncEntry** entries; /* 8: element i points to the entry of index i */
} FuncList;

#ifdef __cplusplus
#define FUNCDLL_LAYOUT_CHECK static_assert
#else
#define FUNCDLL_LAYOUT_CHECK _Static_assert
#endif
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, timeStamp) == 8, "FuncEntry.timeStamp");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, name) == 16, "FuncEntry.name");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, position) == 24, "FuncEntry.position");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, modified) == 32, "FuncEntry.modified");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, nameLength) == 40, "FuncEntry.nameLength");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, modifiedLength) == 64, "FuncEntry.modifiedLength");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, text) == 80, "FuncEntry.text");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncEntry, groupPath) == 96, "FuncEntry.groupPath");
FUNCDLL_LAYOUT_CHECK(sizeof(double) == 8 && sizeof(void*) == 8, "64-bit layout");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncList, count) == 0, "FuncList.count");
FUNCDLL_LAYOUT_CHECK(offsetof(FuncList, entries) == 8, "FuncList.entries");
#undef FUNCDLL_LAYOUT_CHECK

/* A new, empty list (count 0). Raises OutOfMemory when no memory is left. */
FUNCDLL_API FuncList* NewFuncList(void);

/* Loads every function of the library file into the list, in the order of
 * the file's positions. Returns 1. Raises LibraryFileError, with a message
 * naming the file and the reason, when the file cannot be opened, is not a
 * function library, or holds a value it may not hold; the list is then
 * left empty. */
FUNCDLL_API int ReadAllFuncFromFile(FuncList* list, const char* fileName);

/* Releases the list and everything reachable from it. A null list is
 * ignored. */
FUNCDLL_API void FreeFuncList(FuncList* list);

/* Fills a runtime object with the fields "name", "group", "modified" and
 * "source" of the entry. */
FUNCDLL_API void FuncToObj(const FuncEntry* entry, void* object);

/* Writing a library: a handle collects functions and writes the file
 * whole or not at all. */
typedef struct FuncLibraryWriter FuncLibraryWriter;

/* Starts a new library that will replace the file at path. Nothing is
 * written to path until CommitFuncLibrary. Raises LibraryFileError when
 * the temporary file beside path cannot be made. */
FUNCDLL_API FuncLibraryWriter* CreateFuncLibrary(const char* path);

/* Adds one function at the next position. modified is 'YYYY-MM-DD
 * HH:MM:SS' with an optional fraction, or null for none; a null name or
 * groupPath stores NULL. source holds sourceLength bytes, stored exactly.
 * Raises LibraryFileError on a malformed modified value or a write failure. */
FUNCDLL_API void AddFuncToLibrary(FuncLibraryWriter* writer, const char* name, const char* groupPath,
                                  const char* modified, const char* source, size_t sourceLength);

/* Adds one function at the given position, which no function of the
 * library holds yet, and stores modified exactly as given: null stores
 * NULL, an empty text stores the empty text. A later AddFuncToLibrary
 * takes the position after the highest one used so far. Otherwise as
 * AddFuncToLibrary; a position already used raises LibraryFileError and
 * leaves the library open. */
FUNCDLL_API void AddFuncToLibraryAt(FuncLibraryWriter* writer, int64_t position, const char* name,
                                    const char* groupPath, const char* modified, const char* source,
                                    size_t sourceLength);

/* Writes the library and renames it over path. Raises LibraryFileError on
 * failure, leaving path as it was. The writer must still be freed. */
FUNCDLL_API void CommitFuncLibrary(FuncLibraryWriter* writer);

/* Releases the writer; an uncommitted library is discarded with its
 * temporary file. A null writer is ignored. */
FUNCDLL_API void FreeFuncLibrary(FuncLibraryWriter* writer);

#ifdef __cplusplus
}
#endif

#endif
