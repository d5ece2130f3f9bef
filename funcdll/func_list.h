// The memory behind a FuncList: the list record itself, the array of entry
// addresses, and an arena holding the entries and their texts.
#pragma once

#include <cstddef>

#include "funcdll/arena.h"
#include "funcdll/include/funcdll.h"

namespace quill::funcdll {

// What NewFuncList hands out; callers see only the FuncList at its start.
struct FuncListStorage : FuncList {
  Arena arena;
};

// Collects the entries of one load. Nothing reaches the list until
// handOver, so a load that fails leaves the list as it was and the
// destructor frees what was collected.
class FuncListBuilder {
 public:
  FuncListBuilder() = default;
  FuncListBuilder(const FuncListBuilder&) = delete;
  FuncListBuilder& operator=(const FuncListBuilder&) = delete;
  ~FuncListBuilder();

  // A zeroed entry at the next index. Raises OutOfMemory, and
  // LibraryFileError naming fileName when the list cannot count more.
  FuncEntry& addEntry(const char* fileName);

  // A zero-terminated copy of the bytes in the arena of this load.
  const char* copyText(const void* bytes, std::size_t length) { return arena_.copyText(bytes, length); }

  // Gives the collected entries to the list, releasing what it held before.
  void handOver(FuncListStorage& list) noexcept;

 private:
  Arena arena_;
  FuncEntry** entries_ = nullptr;  // malloc'd, grown by doubling
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

// Empties the list and frees everything reachable from it.
void clearFuncList(FuncListStorage& list) noexcept;

}  // namespace quill::funcdll
