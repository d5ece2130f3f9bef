// What stands at each target before sync decides about it: the file's
// kind, bytes and date, and the digests of the function's text and of the
// file. Looking is most of a sync over a tree that agrees, and making a
// missing file most of a sync into an empty directory; neither depends on
// any other target, so both run on several threads, a batch of targets at
// a time and a batch ahead of the one thread that decides, writes the rest
// and reports in list order: each target's path is looked at once and
// changed after, as in a run on one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/tree_files.h"
#include "sync/sync_targets.h"
#include "sync_record/sync_record.h"

namespace quill::sync {

// What sync does with a target whose path holds a regular file or
// nothing, from the file, the function's text and the record.
enum class SyncAction {
  kCreate,              // nothing stands there
  kDate,                // the file holds the text but not its date
  kNone,                // the file holds the text and its date (or the text and no date is due)
  kUpdate,              // the file holds what the record gives (or --force): the text replaces it
  kKeep,                // the file was edited, the library's text is the recorded one
  kConflict,            // the file was edited, and the library's text changed
  kConflictUnrecorded,  // the file differs, and the record knows nothing of it
};

struct TargetLook {
  int error = 0;  // the system's reason when the file could not be looked at
  platform::ExistingFile file;
  std::string textHash;  // of the function's text
  std::string fileHash;  // of a regular file read whose bytes differ from the text; else empty
  // For a regular file or nothing (no error): what is to be done, whether
  // the look did it already (the file made, replaced or dated), and the
  // message when doing it failed (the file is then as it was).
  SyncAction action = SyncAction::kNone;
  bool done = false;
  std::string failure;
};

// What the looks may take for granted and do.
struct LookSettings {
  // The record of the run before, and its modification time: a file that
  // the record gives the function's very text, still of that size and
  // date, and unchanged since the record was written, is not read (the
  // record is written last, after every file of its run).
  const SyncRecord* record = nullptr;
  int64_t recordTime = 0;
  bool force = false;  // every differing file is replaced, and every file read
  // The looks make, replace and date files themselves (not in a dry run,
  // nor where the order of the changes could show).
  bool change = false;
};

// Looks at the targets a batch at a time, the next batch while the caller
// works through one.
class TargetLooks {
 public:
  TargetLooks(const std::vector<SyncTarget>& targets, const LookSettings& settings);
  ~TargetLooks();  // waits for the batch in flight
  TargetLooks(const TargetLooks&) = delete;
  TargetLooks& operator=(const TargetLooks&) = delete;

  // The looks at targets[first, first + batchAt(first)), waiting for them;
  // batches are taken in order, from 0 on, each once. What it gives stays
  // valid until the next call.
  std::vector<TargetLook>& take(std::size_t first);

  // How many targets the batch that starts at first holds.
  std::size_t batchAt(std::size_t first) const;

 private:
  void start(std::size_t first, std::vector<TargetLook>& looks);
  void finish();

  const std::vector<SyncTarget>& targets_;
  const LookSettings settings_;
  std::vector<TargetLook> buffers_[2];
  std::size_t inFlight_ = 0;  // the first target of the batch in flight
  bool running_ = false;
  std::atomic<std::size_t> next_{0};  // the next run of targets of the batch in flight
  std::vector<std::thread> threads_;
};

// How many targets one batch takes: what the threads share, and the bound
// on the file bytes held at once (two batches).
inline constexpr std::size_t kLookBatch = 4096;

}  // namespace quill::sync
