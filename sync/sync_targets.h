// Where each selected function of a library goes in the directory, as
// quillsep composes it, and which of them cannot go there.
#pragma once

#include <string>
#include <vector>

#include "funcdll/include/funcdll.h"
#include "sync/sync_report.h"
#include "sync/sync_settings.h"

namespace quill::sync {

struct SyncTarget {
  const FuncEntry* entry;
  std::string path;        // the ".qef" file as quillsep composes it
  std::string dir;         // its directory part
  std::string recordPath;  // relative to the directory as the system resolves it, "/" between levels
  std::string shownPath;   // the same with the system's separator, as the lines show it
};

// The targets of the functions the pattern selects, in list order. A
// function whose path leaves the directory, or whose path an earlier one
// takes, is a failure in the report and has no target.
std::vector<SyncTarget> composeSyncTargets(const FuncList& list, const SyncSettings& settings,
                                           SyncReport& report);

// True when some target's directory has a name that a file of the run may
// take too (a ".qef", its ".stm", or the name a file is written under
// before it takes its place, in any case): then what one target's file
// and another's directory make of that name depends on which comes first,
// and the targets are to be changed in list order alone.
bool directoriesMayMeetFiles(const std::vector<SyncTarget>& targets);

}  // namespace quill::sync
