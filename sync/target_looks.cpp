#include "sync/target_looks.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "common/failure.h"
#include "common/sha256.h"
#include "file_dates/stamp_file_time.h"
#include "funclib/func_library.h"
#include "platform/file_system.h"

namespace quill::sync {
namespace {

constexpr unsigned kMostThreads = 8;
// A thread takes on a run of neighbouring targets at a time. The files of a
// directory mostly follow each other in the list, and a file system
// changes one directory for one thread at a time: a run ends where a
// directory does once it holds kLeastRun targets, and at kMostRun anyway,
// so that threads mostly work in directories of their own, and a thread
// that makes a directory makes all of its files.
constexpr std::size_t kLeastRun = 64;
constexpr std::size_t kMostRun = 256;
// How many runs the helpers may be ahead of the caller: the bound on the
// looks, and the file bytes they hold, at once.
constexpr std::size_t kWindowRuns = 64;

// Taking the lock orders the wake after a waiter's last look at what it
// waits for, or before it: no wake is lost.
void wake(std::mutex& mutex, std::condition_variable& waiters) {
  { const std::lock_guard<std::mutex> lock(mutex); }
  waiters.notify_all();
}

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
    return packed != 0 && !platform::hasModificationTime(file, packed) ? SyncAction::kDate
                                                                       : SyncAction::kNone;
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

// Where each run starts, and after the last the end of the targets.
std::vector<std::size_t> runStartsOf(const std::vector<SyncTarget>& targets) {
  std::vector<std::size_t> starts{0};
  if (targets.empty()) return starts;
  for (std::size_t i = 1; i < targets.size(); ++i) {
    const std::size_t length = i - starts.back();
    if (length >= kMostRun || (length >= kLeastRun && targets[i].dir != targets[i - 1].dir))
      starts.push_back(i);
  }
  starts.push_back(targets.size());
  return starts;
}

}  // namespace

TargetLooks::TargetLooks(const std::vector<SyncTarget>& targets, const LookSettings& settings)
    : targets_(targets),
      settings_(settings),
      runStarts_(runStartsOf(targets)),
      looks_(std::min(targets.size(), kWindowRuns * kMostRun)),
      published_(std::make_unique<std::atomic<std::size_t>[]>(kWindowRuns)) {
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMostThreads);
  try {
    for (unsigned t = 0; t < threads && t < runCount(); ++t)
      threads_.emplace_back(&TargetLooks::runHelper, this);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there do the rest.
  }
}

TargetLooks::~TargetLooks() {
  stopping_.store(true);
  wake(waitMutex_, room_);
  for (std::thread& thread : threads_) thread.join();
}

std::size_t TargetLooks::runCount() const { return runStarts_.size() - 1; }

void TargetLooks::lookAtRun(std::size_t run, TreeWriter& writer) {
  for (std::size_t i = runStarts_[run]; i < runStarts_[run + 1]; ++i)
    lookAt(targets_[i], looks_[i % looks_.size()], settings_, writer);
  // Ordered before the look at callerWaits_ that follows it: either the
  // caller sees the run published, or the helper sees the caller waiting.
  published_[run % kWindowRuns].store(run + 1);
}

bool TargetLooks::claimRun() {
  std::size_t run = nextRun_.load();
  do {
    if (run >= runCount() || run >= freed_.load() + kWindowRuns) return false;
  } while (!nextRun_.compare_exchange_weak(run, run + 1));
  lookAtRun(run, callerWriter_);
  return true;
}

void TargetLooks::runHelper() {
  // A thread makes directories through a writer of its own: making one
  // that another made meanwhile is no failure.
  TreeWriter writer;
  for (std::size_t run; (run = nextRun_.fetch_add(1)) < runCount();) {
    if (!awaitRoomFor(run)) return;
    lookAtRun(run, writer);
    if (callerWaits_.load()) wake(waitMutex_, published_cv_);
  }
}

bool TargetLooks::awaitRoomFor(std::size_t run) {
  // The run's slot is free once the caller is done with the run a window
  // before it.
  const auto roomy = [&] { return stopping_.load() || run < freed_.load() + kWindowRuns; };
  if (!roomy()) {
    helpersWaiting_.fetch_add(1);
    std::unique_lock<std::mutex> lock(waitMutex_);
    room_.wait(lock, roomy);
    helpersWaiting_.fetch_sub(1);
  }
  return !stopping_.load();
}

TargetLook& TargetLooks::take(std::size_t index) {
  // Indexes come in order: the run moves on where the next one starts.
  const bool runStarts = index == runStarts_[takenRun_ + 1];
  if (runStarts) ++takenRun_;
  const std::size_t run = takenRun_;
  if (runStarts) {
    freed_.store(run);
    if (helpersWaiting_.load() > 0) wake(waitMutex_, room_);
  }
  std::atomic<std::size_t>& published = published_[run % kWindowRuns];
  // Rather than wait, the caller looks at the next run no helper has taken
  // on yet (where no helper could be started, at every run in turn).
  while (published.load() != run + 1 && claimRun()) {
  }
  // The helpers are mostly ahead: a short spin spares sleeping and waking.
  for (int spin = 0; spin < 2000 && published.load(std::memory_order_acquire) != run + 1; ++spin) {
  }
  if (published.load(std::memory_order_acquire) != run + 1) {
    callerWaits_.store(true);
    std::unique_lock<std::mutex> lock(waitMutex_);
    published_cv_.wait(lock, [&] { return published.load() == run + 1; });
    callerWaits_.store(false);
  }
  return looks_[index % looks_.size()];
}

}  // namespace quill::sync
