// What stands at each target before sync decides about it: the file's
// kind, bytes and date, and the digests of the function's text and of the
// file. Looking is most of a sync over a tree that agrees, and it changes
// nothing, so it runs on several threads, a batch of targets at a time,
// ahead of the one thread that decides, writes and reports in list order:
// each target's path is looked at once and written after, as in a run on
// one thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/tree_files.h"
#include "sync/sync_targets.h"

namespace quill::sync {

struct TargetLook {
  int error = 0;  // the system's reason when the file could not be looked at
  platform::ExistingFile file;
  std::string textHash;  // of the function's text
  std::string fileHash;  // of a regular file whose bytes differ from the text; else empty
};

// Looks at targets[first, first + count) into looks (resized to count).
void lookAtTargets(const std::vector<SyncTarget>& targets, std::size_t first, std::size_t count,
                   std::vector<TargetLook>& looks);

// How many targets one batch takes: what the threads share, and the bound
// on the file bytes held at once.
inline constexpr std::size_t kLookBatch = 1024;

}  // namespace quill::sync
