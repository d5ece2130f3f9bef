// Storage for the many small records and texts of one loaded library:
// large blocks handed out front to back and released all at once, so that
// loading makes no allocation per function and wastes little beyond the
// bytes it keeps.
#pragma once

#include <cstddef>
#include <memory>

#include "funcdll/block_supply.h"

namespace quill::funcdll {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& other) noexcept;
  Arena& operator=(Arena&& other) noexcept;
  ~Arena();

  // Room for size bytes at the given alignment (a power of two, at most
  // 16), valid until the arena is released. Raises OutOfMemory.
  void* allocate(std::size_t size, std::size_t alignment);

  // A zero-terminated copy of length bytes (which may hold zero bytes
  // themselves); bytes may be null when length is 0. Raises OutOfMemory.
  const char* copyText(const void* bytes, std::size_t length);

  // Says that no more is coming for a while: the blocks made ready ahead
  // are given back. Allocating afterwards still works.
  void doneFilling() noexcept;

  // Frees every block; the arena is empty and usable again.
  void release() noexcept;

 private:
  struct Block;
  Block* blocks_ = nullptr;  // every allocation, newest first
  char* cursor_ = nullptr;   // free room of the current shared block
  char* end_ = nullptr;
  std::unique_ptr<BlockSupply> supply_;  // made with the first shared block
};

}  // namespace quill::funcdll
