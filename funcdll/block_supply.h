// Fresh memory blocks for the arena, faulted in ahead of use.
//
// The first write to a fresh page costs a page fault and the zeroing of the
// page, and on a virtual machine also the host's backing of it: loading a
// large library spends most of its time there. A few helper threads take
// those faults for the next blocks, piece by piece and side by side, while
// the loader fills the current one. They only ask the kernel to populate
// the pages (they never write to them), so a block may be handed out and
// filled before or while a helper reaches it. Where the system cannot
// populate pages ahead (see populatePages), the helpers stop at the first
// piece and the loader takes the faults itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quill::funcdll {

class BlockSupply {
 public:
  struct Shape {
    std::size_t blockSize;  // a multiple of pieceSize
    std::size_t alignment;  // a power of two
    std::size_t ahead;      // blocks made ready before they are taken
    std::size_t pieceSize;  // what one helper populates at a time
    std::size_t helpers;    // threads populating side by side, at most
  };
  explicit BlockSupply(const Shape& shape) noexcept;
  BlockSupply(const BlockSupply&) = delete;
  BlockSupply& operator=(const BlockSupply&) = delete;
  // Stops the helpers and frees the blocks that were never taken.
  ~BlockSupply();

  // A block that now belongs to the caller (to be freed with freeAligned),
  // or null when no memory is left.
  void* take() noexcept;

  // Stops the helpers and frees the blocks made ready but not taken: the
  // caller needs no more.
  void finish() noexcept;

 private:
  void* allocateBlock() noexcept;
  void refill() noexcept;
  void startHelpers() noexcept;
  void populateQueued() noexcept;

  const Shape shape_;

  std::deque<void*> ready_;  // taken front first; owned until taken
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<char*> toPopulate_;  // pieces; guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  bool cannotPopulate_ = false;   // the kernel refused; guarded by mutex_
  bool tookOne_ = false;
  bool noHelpers_ = false;  // no thread could be started, or none can work
  std::vector<std::thread> helpers_;
};

}  // namespace quill::funcdll
