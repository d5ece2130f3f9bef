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
// recorded, no date to tell by, or every file to be read.
std::optional<platform::KnownFile> knownFileOf(const SyncTarget& target, const RecordEntry* old,
                                               const std::string& textHash, const LookSettings& settings) {
  if (settings.force || old == nullptr || old->sha256 != textHash) return std::nullopt;
  const std::optional<int64_t> when = platform::modificationTimeOf(packDosDateTime(target.entry->timeStamp));
  if (!when) return std::nullopt;
  const std::string_view text = entryText(target.entry->text);
  return platform::KnownFile{static_cast<int64_t>(text.size()), *when, settings.recordTime};
}

const RecordEntry* recordedFor(const SyncTarget& target, const LookSettings& settings) {
  if (settings.record == nullptr) return nullptr;
  const auto found = settings.record->find(target.recordPath);
  return found != settings.record->end() ? &found->second : nullptr;
}

SyncAction decide(const SyncTarget& target, const TargetLook& look, const RecordEntry* old, bool force) {
  const platform::ExistingFile& file = look.file;
  if (file.kind == platform::ExistingFile::Kind::kMissing) return SyncAction::kCreate;
  if (file.unread || file.bytes == entryText(target.entry->text)) {
    const uint32_t packed = packDosDateTime(target.entry->timeStamp);
    return packed != 0 && !platform::hasModificationTime(file, packed) ? SyncAction::kDate : SyncAction::kNone;
  }
  if (force || (old != nullptr && old->sha256 == look.fileHash)) return SyncAction::kUpdate;
  if (old == nullptr) return SyncAction::kConflictUnrecorded;
  return old->sha256 == look.textHash ? SyncAction::kKeep : SyncAction::kConflict;
}

void act(const SyncTarget& target, TargetLook& look, TreeWriter& writer) {
  const FuncEntry& entry = *target.entry;
  try {
    if (look.action == SyncAction::kCreate) {
      writer.ensureDirectory(target.dir);
      writer.writeWhole(target.path, entryText(entry.text), entry.timeStamp, false);
    } else if (look.action == SyncAction::kUpdate) {
      writer.writeWhole(target.path, entryText(entry.text), entry.timeStamp, true);
    } else if (look.action == SyncAction::kDate) {
      writer.date(target.path, entry.timeStamp);
    } else {
      return;
    }
    look.done = true;
  } catch (const Failure& failure) {
    look.failure = failure.message();
  }
}

void lookAt(const SyncTarget& target, TargetLook& look, const LookSettings& settings, TreeWriter& writer) {
  look = TargetLook();
  const std::string_view text = entryText(target.entry->text);
  look.textHash = sha256Hex(text);
  // In a directory this thread made, nothing stands but what it put there.
  if (settings.change && writer.madeDirectory(target.dir)) {
    look.action = SyncAction::kCreate;
    return act(target, look, writer);
  }
  const RecordEntry* old = recordedFor(target, settings);
  const std::optional<platform::KnownFile> known = knownFileOf(target, old, look.textHash, settings);
  look.error = platform::readExistingFile(target.path, look.file, known ? &*known : nullptr);
  if (look.error != 0 || look.file.kind == platform::ExistingFile::Kind::kOther) return;
  if (look.file.kind == platform::ExistingFile::Kind::kRegularFile && !look.file.unread &&
      look.file.bytes != text)
    look.fileHash = sha256Hex(look.file.bytes);
  look.action = decide(target, look, old, settings.force);
  if (settings.change) act(target, look, writer);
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
