// The per-function step: filter, compose, make the directory, settle an
// existing file with the user, write and date the file, and the two
// dialogues that follow a failure.
#pragma once

#include <functional>
#include <string>

#include "composition/target_path.h"
#include "driver/directory_maker.h"
#include "driver/run_settings.h"
#include "filter/name_filter.h"
#include "funcdll/include/funcdll.h"

namespace quill {

// What the step reads and keeps across the entries of one run.
struct ExtractionRun {
  ExtractionRun(const RunSettings& settings, const FuncList& list);

  const RunSettings& settings;
  const FuncList& list;
  const bool filterInForce;
  const NameFilter filter;
  TargetPathComposer composer;
  std::string overwriteAnswer = "Y";
  std::string continueAnswer;
  DirectoryMaker directories;
  // Called with the entry's index before the step shows a question or a
  // failure dialogue, and before it gives up on a failure: takes back what
  // was written ahead for later entries (ordered_visit.h), and gives true
  // when there was any, which makes a failure worth one more try. Empty
  // when nothing is written ahead.
  std::function<bool(int index)> takeBackWorkAhead;
};

// Handles the entry of the given index. Gives false when the user answered
// anything but "Y" to "Continue?[Y|N]", true otherwise. Console failures
// and failures outside the writing of the file are raised to the caller.
bool extractEntry(ExtractionRun& run, int index);

// The rest of the step for an entry whose ".qef" file is written and dated
// already (written ahead): the stored-object export and the progress line,
// or the write-failure dialogue. Gives what extractEntry gives.
bool finishWrittenEntry(ExtractionRun& run, int index, const std::string& targetPath);

}  // namespace quill
