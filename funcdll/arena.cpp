#include "funcdll/arena.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/failure.h"
#include "funcdll/page_memory.h"

namespace quill::funcdll {

// Big enough that a library of a million functions needs a few hundred
// blocks; the pages of a fresh block are not touched until they are used.
constexpr std::size_t kBlockSize = 4u << 20;
// A request above this gets a block of its own, so that switching blocks
// never leaves more than this much of a shared block unused.
constexpr std::size_t kLargeRequest = 64u << 10;
constexpr std::size_t kHugePageSize = 2u << 20;
// Blocks are made ready ahead of the one being filled: enough for the
// helpers to stay ahead of the loader, little enough to add only a few MiB
// to the peak.
constexpr BlockSupply::Shape kSupplyShape = {.blockSize = kBlockSize,
                                             .alignment = kHugePageSize,
                                             .ahead = 2,
                                             .pieceSize = kHugePageSize,
                                             .helpers = 3};

struct alignas(16) Arena::Block {
  Block* next;
};

Arena::Arena(Arena&& other) noexcept
    : blocks_(std::exchange(other.blocks_, nullptr)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      supply_(std::move(other.supply_)) {}

Arena& Arena::operator=(Arena&& other) noexcept {
  if (this != &other) {
    release();
    blocks_ = std::exchange(other.blocks_, nullptr);
    cursor_ = std::exchange(other.cursor_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    supply_ = std::move(other.supply_);
  }
  return *this;
}

Arena::~Arena() { release(); }

void Arena::doneFilling() noexcept { supply_.reset(); }

void Arena::release() noexcept {
  // The helpers must be stopped before any block they may be touching is freed.
  supply_.reset();
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    freeAligned(blocks_);
    blocks_ = next;
  }
  cursor_ = end_ = nullptr;
}

void* Arena::allocate(std::size_t size, std::size_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
  const std::size_t padding = (alignment - address % alignment) % alignment;
  if (cursor_ != nullptr && padding + size <= static_cast<std::size_t>(end_ - cursor_)) {
    char* result = cursor_ + padding;
    cursor_ = result + size;
    return result;
  }

  if (size > kLargeRequest) {
    if (size > SIZE_MAX - sizeof(Block)) raiseOutOfMemory();
    // From the same allocator as the shared blocks, so that every block is
    // freed the same way.
    auto* block = static_cast<Block*>(allocateAligned(sizeof(Block) + size, alignof(Block)));
    if (block == nullptr) raiseOutOfMemory();
    // Linked in without becoming the current block: the room left in the
    // shared block stays usable.
    block->next = blocks_;
    blocks_ = block;
    return block + 1;
  }

  if (supply_ == nullptr) {
    supply_ = std::make_unique<BlockSupply>(kSupplyShape);
  }
  auto* block = static_cast<Block*>(supply_->take());
  if (block == nullptr) raiseOutOfMemory();
  block->next = blocks_;
  blocks_ = block;
  // The block data starts 16-aligned, so no padding is needed here.
  char* result = reinterpret_cast<char*>(block + 1);
  cursor_ = result + size;
  end_ = reinterpret_cast<char*>(block) + kBlockSize;
  return result;
}

const char* Arena::copyText(const void* bytes, std::size_t length) {
  if (length == SIZE_MAX) raiseOutOfMemory();
  auto* copy = static_cast<char*>(allocate(length + 1, 1));
  if (length != 0) std::memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace quill::funcdll
