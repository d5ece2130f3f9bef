/*
 * A function list's memory is gathered in a builder and then passes to the list record in one
 * step. Entries live in an arena while their addresses sit in a separate malloc'd array, so
 * growing that array moves no entry. Refilling a list and freeing it share the same clearing
 * routine.
 */
#include "funcdll/func_list.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "common/failure.h"

namespace quill::funcdll {
namespace {

constexpr std::size_t kFirstCapacity = 1024;

}  // namespace

FuncListBuilder::~FuncListBuilder() { std::free(entries_); }

FuncEntry& FuncListBuilder::addEntry(const char* fileName) {
  // FuncList counts in an int32_t: entry 2147483647 is the last accepted, which keeps the cast in
  // handOver in range.
  if (count_ == static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    raiseFailure(kLibraryFileError, "Function library \"" + std::string(fileName) +
                                        "\" holds more functions than a list can count");
  }
  if (count_ == capacity_) {
    // Only this array of addresses grows by doubling; realloc moves large
    // blocks by remapping, so growth does not double the peak.
    const std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    void* grown = std::realloc(entries_, capacity * sizeof(FuncEntry*));
    // A failed realloc leaves the old array valid and still in entries_, so the destructor can
    // free it.
    if (grown == nullptr) raiseOutOfMemory();
    entries_ = static_cast<FuncEntry**>(grown);
    capacity_ = capacity;
  }
  auto* entry = new (arena_.allocate(sizeof(FuncEntry), alignof(FuncEntry))) FuncEntry{};
  entries_[count_++] = entry;
  return *entry;
}

void FuncListBuilder::handOver(FuncListStorage& list) noexcept {
  clearFuncList(list);
  arena_.doneFilling();
  list.arena = std::move(arena_);
  list.entries = entries_;
  list.count = static_cast<int32_t>(count_);
  // The list owns the array now; a pointer kept here would be freed twice.
  entries_ = nullptr;
  count_ = capacity_ = 0;
}

void clearFuncList(FuncListStorage& list) noexcept {
  std::free(list.entries);
  list.entries = nullptr;
  list.count = 0;
  list.arena.release();
}

}  // namespace quill::funcdll

extern "C" FUNCDLL_API FuncList* NewFuncList(void) {
  auto* list = new (std::nothrow) quill::funcdll::FuncListStorage();
  if (list == nullptr) quill::raiseOutOfMemory();
  return list;
}

extern "C" FUNCDLL_API void FreeFuncList(FuncList* list) {
  if (list == nullptr) return;
  auto* storage = static_cast<quill::funcdll::FuncListStorage*>(list);
  quill::funcdll::clearFuncList(*storage);
  delete storage;
}
