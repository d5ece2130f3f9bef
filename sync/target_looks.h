// What stands at each target before sync decides about it: the file's
// kind, bytes and date, the digests of the function's text and of the
// file, and what is to be done. Looking is most of a sync over a tree that
// agrees, and making files most of a sync into an empty directory; neither
// depends on any other target, so both run on several threads, ahead of
// the one thread that reports, records and writes the rest in list order:
// each target's path is looked at once and changed after, as in a run on
// one thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tree_files.h"
#include "sync/sync_targets.h"
#include "sync/tree_writer.h"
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

// Looks at the targets on helper threads, each taking on the next run of
// neighbouring targets, at most a window of targets ahead of the caller,
// who takes the looks one after the other in list order.
class TargetLooks {
 public:
  TargetLooks(const std::vector<SyncTarget>& targets, const LookSettings& settings);
  ~TargetLooks();  // stops the helpers once their runs in hand are done
  TargetLooks(const TargetLooks&) = delete;
  TargetLooks& operator=(const TargetLooks&) = delete;

  // The look at targets[index], waiting for it. Indexes are taken in order,
  // from 0 on, each once: taking one is done with those of the runs before.
  // What it gives stays valid until the next run's first target is taken.
  TargetLook& take(std::size_t index);

 private:
  void runHelper();
  void lookAtRun(std::size_t run, TreeWriter& writer);
  bool awaitRoomFor(std::size_t run);
  // Takes on the next run for the caller, if it lies within the window;
  // false when there is none.
  bool claimRun();
  std::size_t runCount() const;

  const std::vector<SyncTarget>& targets_;
  const LookSettings settings_;
  const std::vector<std::size_t> runStarts_;  // of each run, and the end of the last
  std::size_t takenRun_ = 0;                  // the run of the target the caller took last
  std::vector<TargetLook> looks_;             // target i's at i % its size
  // For each run slot of the window: the run whose looks it holds, plus 1.
  std::unique_ptr<std::atomic<std::size_t>[]> published_;
  std::atomic<std::size_t> nextRun_{0};  // the next run a helper takes on
  std::atomic<std::size_t> freed_{0};    // the runs before this one are done with
  std::atomic<bool> stopping_{false};
  std::atomic<bool> callerWaits_{false};
  std::atomic<int> helpersWaiting_{0};
  std::mutex waitMutex_;
  std::condition_variable published_cv_;
  std::condition_variable room_;
  std::vector<std::thread> threads_;
  TreeWriter callerWriter_;  // for the runs the caller looks at itself
};

}  // namespace quill::sync
