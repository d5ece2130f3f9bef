#include "platform/interrupt_cleanup.h"

#include <atomic>
#include <cstring>

namespace quill::platform {
namespace {

// A writer keeps a file or two at a time, and a few threads may write at
// once: a slot each is plenty.
constexpr int kSlots = 16;
constexpr std::size_t kLongestName = 4096;

// A slot is free, taken by a thread that is filling in the name, or in
// use. Threads take slots by exchange, so that no two fill in the same
// one; the atomic is lock-free, which a signal handler may read.
enum SlotState : int { kFree, kFilling, kInUse };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kLongestName] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot slots[kSlots];

}  // namespace

int removeIfInterrupted(const std::string& path) noexcept {
  if (path.empty() || path.size() >= kLongestName) return -1;
  static const bool installed = (installInterruptHandlers(), true);
  (void)installed;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    // The name is whole before a handler can see the slot in use.
    slots[i].state.store(kInUse);
    return i;
  }
  return -1;
}

void keepIfInterrupted(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree);
}

void removeNamedFiles(void (*remove)(const char* path)) noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() == kInUse) remove(slot.path);
  }
}

}  // namespace quill::platform
