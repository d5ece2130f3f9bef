#include "funcdll/block_supply.h"

#include <algorithm>

#include "funcdll/page_memory.h"

namespace quill::funcdll {

BlockSupply::BlockSupply(const Shape& shape) noexcept : shape_(shape) {}

BlockSupply::~BlockSupply() { finish(); }

void* BlockSupply::allocateBlock() noexcept {
  void* block = allocateAligned(shape_.blockSize, shape_.alignment);
  // Filling touches every page of a block at once; huge pages save most of
  // the page faults. Only a hint: it may be refused.
  if (block != nullptr) adviseHugePages(block, shape_.blockSize);
  return block;
}

void* BlockSupply::take() noexcept {
  void* block = nullptr;
  if (!ready_.empty()) {
    block = ready_.front();
    ready_.pop_front();
  } else {
    block = allocateBlock();
  }
  if (block == nullptr) return nullptr;
  refill();
  return block;
}

// Keeps shape_.ahead blocks ready once more than one block has been taken:
// a library that fits in one block starts no thread.
void BlockSupply::refill() noexcept {
  if (noHelpers_ || stopping_) return;
  if (helpers_.empty()) {
    if (!tookOne_) {
      tookOne_ = true;
      return;
    }
    startHelpers();
    if (noHelpers_) return;
  }
  while (ready_.size() < shape_.ahead) {
    auto* block = static_cast<char*>(allocateBlock());
    if (block == nullptr) return;  // the loader's own allocation reports it
    ready_.push_back(block);
    {
      std::lock_guard lock(mutex_);
      if (cannotPopulate_) {
        // The helpers have stopped: no more blocks ahead of need.
        noHelpers_ = true;
        return;
      }
      for (std::size_t offset = 0; offset < shape_.blockSize; offset += shape_.pieceSize) {
        toPopulate_.push_back(block + offset);
      }
    }
    wake_.notify_all();
  }
}

void BlockSupply::startHelpers() noexcept {
  // Helpers only pay where another processor takes their faults; on one
  // processor they would compete with the loader for it.
  const std::size_t processors = std::thread::hardware_concurrency();
  const std::size_t count = std::min(shape_.helpers, processors > 1 ? processors - 1 : 0);
  try {
    helpers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) helpers_.emplace_back([this] { populateQueued(); });
  } catch (...) {
    // No more threads to be had (a limit on threads or on memory): fewer
    // helpers, or none, and then the loader takes the faults itself.
  }
  if (helpers_.empty()) noHelpers_ = true;
}

void BlockSupply::populateQueued() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || cannotPopulate_ || !toPopulate_.empty(); });
    if (stopping_ || cannotPopulate_) return;
    char* piece = toPopulate_.front();
    toPopulate_.pop_front();
    lock.unlock();
    // Faults the pages in as a write would, without writing: a page that
    // the loader has filled meanwhile is left as it is.
    const bool populated = populatePages(piece, shape_.pieceSize);
    lock.lock();
    if (!populated) {
      // A system that cannot populate pages ahead, or no memory for the
      // pages now: the loader's own writes will fault them in or fail
      // properly.
      // Every helper stops, and the loader keeps no more blocks ahead.
      cannotPopulate_ = true;
      toPopulate_.clear();
      wake_.notify_all();
      return;
    }
  }
}

void BlockSupply::finish() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    toPopulate_.clear();
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
  for (void* block : ready_) freeAligned(block);
  ready_.clear();
}

}  // namespace quill::funcdll
