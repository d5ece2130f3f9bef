// The per-function step: filter, compose, make the directory, settle an
// existing file with the user, write and date the file, and the two
// dialogues that follow a failure.
#pragma once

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
};

// Handles the entry of the given index. Gives false when the user answered
// anything but "Y" to "Continue?[Y|N]", true otherwise. Console failures
// and failures outside the writing of the file are raised to the caller.
bool extractEntry(ExtractionRun& run, int index);

}  // namespace quill
