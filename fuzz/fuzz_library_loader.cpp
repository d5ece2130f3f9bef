// The library loader of libfuncdll.so on any file: it must either load it,
// every text of every entry readable and zero-terminated and all of them
// together within the bound of the file's size, or raise a
// LibraryFileError (or run out of memory) and leave the list empty. Any
// other exception, a crash, a sanitizer report or a load that never ends
// (libFuzzer's -timeout) is a fault.
//
// An input is the library file's bytes, optionally followed by a trailer
// that sets up a side file beside it: "\0QSIDE", a kind byte and a 32-bit
// little-endian offset. Kind 0 makes the bytes from the offset up to the
// trailer the write-ahead log ("-wal") and those before it the library;
// kind 1 does the same with the rollback journal ("-journal"); kinds 2 and
// 3 put a FIFO at the log's or the journal's name, 4 and 5 a directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include "common/failure.h"
#include "funcdll/include/funcdll.h"
#include "fuzz/fuzz_check.h"

namespace {

using quill::fuzz::fail;

std::string libraryPath;

// What the loader's texts may come to beyond the bytes of the library and
// its log (library_reader.cpp).
constexpr uint64_t kTextSlack = 64ULL << 20;

constexpr char kTrailerMark[] = {'\0', 'Q', 'S', 'I', 'D', 'E'};
constexpr size_t kTrailerSize = sizeof kTrailerMark + 1 + 4;

// The loader reads a path, so every input becomes a file in memory-backed
// storage. SQLite may look for its side files beside it; they go too.
void removeLibraryFiles() {
  if (libraryPath.empty()) return;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string path = libraryPath + suffix;
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("cannot create " + path);
  if (size != 0 && std::fwrite(data, 1, size, file) != size) fail("cannot write " + path);
  if (std::fclose(file) != 0) fail("cannot write " + path);
}

// Writes the library and the side file its trailer asks for; gives the
// bytes the library and its log hold.
uint64_t writeLibrary(const uint8_t* data, size_t size) {
  if (size < kTrailerSize ||
      std::memcmp(data + size - kTrailerSize, kTrailerMark, sizeof kTrailerMark) != 0) {
    writeFile(libraryPath, data, size);
    return size;
  }
  const uint8_t* trailer = data + size - kTrailerSize + sizeof kTrailerMark;
  const unsigned kind = trailer[0] % 6;
  size_t split = 0;
  std::memcpy(&split, trailer + 1, 4);
  const size_t body = size - kTrailerSize;
  split = body == 0 ? 0 : split % (body + 1);
  const bool journal = kind % 2 == 1;
  const std::string side = libraryPath + (journal ? "-journal" : "-wal");
  if (kind >= 2) {
    writeFile(libraryPath, data, body);
    if (kind < 4 ? ::mkfifo(side.c_str(), 0600) != 0 : ::mkdir(side.c_str(), 0700) != 0)
      fail("cannot make " + side);
    return body;
  }
  writeFile(libraryPath, data, split);
  writeFile(side, data + split, body - split);
  return journal ? split : body;
}

size_t readAll(const char* text) {
  // strlen walks to the terminating zero; AddressSanitizer reports any
  // byte it reads outside what the component allocated.
  return text == nullptr ? 0 : std::strlen(text);
}

void checkLoadedList(const FuncList& list, uint64_t fileBytes) {
  if (list.count < 0) fail("negative count");
  if (list.count > 0 && list.entries == nullptr) fail("entries missing");
  size_t total = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    const FuncEntry* entry = list.entries[i];
    if (entry == nullptr) fail("entry " + std::to_string(i) + " is null");
    if (!std::isfinite(entry->timeStamp))
      fail("entry " + std::to_string(i) + " has a time stamp that is not finite");
    total += readAll(entry->name) + readAll(entry->groupPath) + readAll(entry->text);
  }
  if (total > fileBytes + kTextSlack) {
    fail("the texts come to " + std::to_string(total) + " bytes from a file of " + std::to_string(fileBytes));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("QUILLSEP_FUZZ_DIR");
  if (dir == nullptr || *dir == '\0') dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  libraryPath = std::string(dir) + "/quillsep-fuzz-" + std::to_string(::getpid()) + ".qfl";
  std::atexit(removeLibraryFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  removeLibraryFiles();
  const uint64_t fileBytes = writeLibrary(data, size);
  FuncList* list = NewFuncList();
  if (list == nullptr || list->count != 0) fail("NewFuncList gives no empty list");
  try {
    if (ReadAllFuncFromFile(list, libraryPath.c_str()) != 1) fail("ReadAllFuncFromFile returns other than 1");
    checkLoadedList(*list, fileBytes);
  } catch (const quill::Failure& failure) {
    if (std::strcmp(failure.kind(), quill::kLibraryFileError) != 0) {
      fail(std::string("a failure of kind ") + failure.kind() + ": " + failure.message());
    }
    if (failure.message().find(libraryPath) == std::string::npos) {
      fail("the message does not name the file: " + failure.message());
    }
    if (list->count != 0)
      fail("a failed load leaves " + std::to_string(list->count) + " entries in the list");
  } catch (const quill::OutOfMemory&) {
    if (list->count != 0) fail("a load that ran out of memory leaves entries in the list");
  } catch (const std::exception& other) {
    fail(std::string("an exception of type ") + typeid(other).name() + ": " + other.what());
  } catch (...) {
    fail("an exception of unknown type");
  }
  FreeFuncList(list);
  return 0;
}
