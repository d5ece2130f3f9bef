// The library loader of libfuncdll.so on any file: it must either load it,
// every text of every entry readable and zero-terminated, or raise a
// LibraryFileError (or run out of memory) and leave the list empty. Any
// other exception, a crash or a sanitizer report is a fault.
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

// The loader reads a path, so every input becomes a file in memory-backed
// storage. SQLite may look for its side files beside it; they go too.
void removeLibraryFiles() {
  if (libraryPath.empty()) return;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((libraryPath + suffix).c_str());
}

void writeLibrary(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(libraryPath.c_str(), "wb");
  if (file == nullptr) fail("cannot create " + libraryPath);
  if (size != 0 && std::fwrite(data, 1, size, file) != size) fail("cannot write " + libraryPath);
  if (std::fclose(file) != 0) fail("cannot write " + libraryPath);
}

size_t readAll(const char* text) {
  // strlen walks to the terminating zero; AddressSanitizer reports any
  // byte it reads outside what the component allocated.
  return text == nullptr ? 0 : std::strlen(text);
}

void checkLoadedList(const FuncList& list) {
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
  // Keeps the reads from being optimised away.
  if (total == SIZE_MAX) std::abort();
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
  writeLibrary(data, size);
  FuncList* list = NewFuncList();
  if (list == nullptr || list->count != 0) fail("NewFuncList gives no empty list");
  try {
    if (ReadAllFuncFromFile(list, libraryPath.c_str()) != 1) fail("ReadAllFuncFromFile returns other than 1");
    checkLoadedList(*list);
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
