// The files that quillsep would write into a directory: for each selected
// function the path it composes, where that lands below the directory,
// or why it cannot be made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quill/library_view.h"
#include "quill/system_rules.h"

namespace quill::cli {

struct PlannedFile {
  const Function* function = nullptr;
  // What quillsep puts after PathName and its separator: the group levels
  // (with "d") and the name, with ".qef", separators as the system writes them.
  std::string composed;
  // Below the directory, resolved as the file system resolves it, with the
  // system's separator between levels; empty when refused.
  std::string path;
  // Why quillsep cannot write it: the path leaves the directory, or the
  // system refuses one of its levels (levelRefusal); empty when it can.
  std::string refusal;
};

// Composes, with quillsep's own composition and containment test, the
// file of every selected function below dir, in the order given.
std::vector<PlannedFile> planExtraction(const std::vector<const Function*>& selected, const std::string& dir,
                                        bool createSubDir);

}  // namespace quill::cli
