#include "sync/target_looks.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/sha256.h"
#include "funclib/func_library.h"

namespace quill::sync {
namespace {

constexpr unsigned kMostThreads = 8;

void lookAt(const SyncTarget& target, TargetLook& look) {
  look = TargetLook();
  const std::string_view text = entryText(target.entry->text);
  look.textHash = sha256Hex(text);
  look.error = platform::readExistingFile(target.path, look.file);
  if (look.error == 0 && look.file.kind == platform::ExistingFile::Kind::kRegularFile &&
      look.file.bytes != text)
    look.fileHash = sha256Hex(look.file.bytes);
}

}  // namespace

void lookAtTargets(const std::vector<SyncTarget>& targets, std::size_t first, std::size_t count,
                   std::vector<TargetLook>& looks) {
  looks.resize(count);
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMostThreads);
  std::atomic<std::size_t> next{0};
  // Each thread takes the next target until none is left; nothing is
  // shared but the counter and each target's own slot.
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
      lookAt(targets[first + i], looks[i]);
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there and this one do the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace quill::sync
