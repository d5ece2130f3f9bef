#include "platform/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace quill::platform {
namespace {

// One writer at a time keeps a file or two; a few slots are plenty.
constexpr int kSlots = 4;
constexpr std::size_t kLongestName = 4096;

struct Slot {
  volatile std::sig_atomic_t used = 0;
  char path[kLongestName] = {};
};

Slot slots[kSlots];

}  // namespace

int removeIfInterrupted(const std::string& path) noexcept {
  if (path.empty() || path.size() >= kLongestName) return -1;
  static const bool installed = (installInterruptHandlers(), true);
  (void)installed;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used != 0) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    // The name is whole before a handler can see the slot in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void keepIfInterrupted(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) slots[slot].used = 0;
}

void removeNamedFiles(void (*remove)(const char* path)) noexcept {
  for (Slot& slot : slots) {
    if (slot.used != 0) remove(slot.path);
  }
}

}  // namespace quill::platform
