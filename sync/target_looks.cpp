#include "sync/target_looks.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/failure.h"
#include "common/sha256.h"
#include "file_dates/stamp_file_time.h"
#include "funclib/func_library.h"
#include "platform/file_system.h"
#include "sync/tree_writer.h"

namespace quill::sync {
namespace {

constexpr unsigned kMostThreads = 8;
// A thread takes on this many targets at a time. The files of a directory
// mostly follow each other in the list, and a file system changes one
// directory for one thread at a time: threads a run apart mostly work in
// directories of their own.
constexpr std::size_t kRun = 128;

// What the file holds if it is still as the record's run left it: the
// function's text, which the record gives, dated from its time stamp.
// Nothing where a look must read the file: no record of it, another text
// recorded, no date to tell by, or every file to be looked at.
std::optional<platform::KnownFile> knownFileOf(const SyncTarget& target, const std::string& textHash,
                                               const LookSettings& settings) {
  if (!settings.trustRecord || settings.record == nullptr) return std::nullopt;
  const auto found = settings.record->find(target.recordPath);
  if (found == settings.record->end() || found->second.sha256 != textHash) return std::nullopt;
  const std::optional<int64_t> when = platform::modificationTimeOf(packDosDateTime(target.entry->timeStamp));
  if (!when) return std::nullopt;
  const std::string_view text = entryText(target.entry->text);
  return platform::KnownFile{static_cast<int64_t>(text.size()), *when, settings.recordTime};
}

void createFile(const SyncTarget& target, TargetLook& look, TreeWriter& writer) {
  try {
    writer.ensureDirectory(target.dir);
    writer.writeWhole(target.path, entryText(target.entry->text), target.entry->timeStamp, false);
    look.created = true;
  } catch (const Failure& failure) {
    look.failure = failure.message();
  }
}

void lookAt(const SyncTarget& target, TargetLook& look, const LookSettings& settings, TreeWriter& writer) {
  look = TargetLook();
  const std::string_view text = entryText(target.entry->text);
  look.textHash = sha256Hex(text);
  // In a directory this thread made, nothing stands but what it put there.
  if (settings.createMissing && writer.madeDirectory(target.dir)) return createFile(target, look, writer);
  const std::optional<platform::KnownFile> known = knownFileOf(target, look.textHash, settings);
  look.error = platform::readExistingFile(target.path, look.file, known ? &*known : nullptr);
  if (look.error != 0) return;
  if (look.file.kind == platform::ExistingFile::Kind::kRegularFile && !look.file.unread &&
      look.file.bytes != text)
    look.fileHash = sha256Hex(look.file.bytes);
  if (look.file.kind == platform::ExistingFile::Kind::kMissing && settings.createMissing)
    createFile(target, look, writer);
}

}  // namespace

TargetLooks::TargetLooks(const std::vector<SyncTarget>& targets, const LookSettings& settings)
    : targets_(targets), settings_(settings) {}

TargetLooks::~TargetLooks() { finish(); }

std::size_t TargetLooks::batchAt(std::size_t first) const {
  return first < targets_.size() ? std::min(kLookBatch, targets_.size() - first) : 0;
}

std::vector<TargetLook>& TargetLooks::take(std::size_t first) {
  std::vector<TargetLook>& looks = buffers_[first / kLookBatch % 2];
  if (!running_ || inFlight_ != first) {
    finish();
    start(first, looks);
  }
  finish();
  // The next batch goes into the other buffer while the caller works
  // through this one.
  const std::size_t next = first + kLookBatch;
  if (next < targets_.size()) start(next, buffers_[next / kLookBatch % 2]);
  return looks;
}

void TargetLooks::start(std::size_t first, std::vector<TargetLook>& looks) {
  const std::size_t count = batchAt(first);
  looks.resize(count);
  next_.store(0);
  // Each thread takes the next run of targets until none is left; nothing
  // is shared but the counter and each target's own slot. A thread makes
  // directories through a writer of its own: making one that another made
  // meanwhile is no failure.
  const auto work = [this, first, count, &looks] {
    TreeWriter writer;
    for (std::size_t run; (run = next_.fetch_add(1, std::memory_order_relaxed)) * kRun < count;) {
      for (std::size_t i = run * kRun; i < std::min(count, (run + 1) * kRun); ++i)
        lookAt(targets_[first + i], looks[i], settings_, writer);
    }
  };
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMostThreads);
  try {
    for (unsigned t = 0; t < threads && t < count; ++t) threads_.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there do the rest.
  }
  if (threads_.empty()) work();
  inFlight_ = first;
  running_ = true;
}

void TargetLooks::finish() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  running_ = false;
}

}  // namespace quill::sync
