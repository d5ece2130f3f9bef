// The walk over every entry in the order of the list, with the new files of
// later entries written ahead on helper threads (write_ahead.h). From
// outside it looks like the walk on one thread: the same output in the same
// order, the same questions at the same points, the same tree.
#pragma once

#include "driver/extract_entry.h"

namespace quill {

// The number of threads that write files, from the value of
// QUILLSEP_THREADS (null when it is not set) and the processors the process
// may use: a whole number from 1 to 64 as given, anything else (missing,
// empty, 0, too large, not a number) min(8, processors). 1 means that
// everything happens on the main thread.
int writerThreadCount(const char* setting, int processors);

// Hands every entry from 0 to count - 1 to the per-function step, in
// order; with more than one thread, the new files of later entries are
// written ahead by that many helpers. Gives false when the user stopped the
// run, true after the last entry. Failures that the step raises reach the
// caller, after what was written ahead for later entries is taken back.
bool visitEntries(ExtractionRun& run, int count, int threads);

}  // namespace quill
