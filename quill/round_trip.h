// What comes back of a library after `quillsep LIBRARY DIR PATTERN /d`
// (every existing file answered "O", every "Continue?" "Y") and
// `quillpack`: each way a selected function's row would not come back the
// same, by the rules of one system, found with quillsep's own composition
// and quillpack's own way back from directories to group paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quill/library_view.h"
#include "quill/system_rules.h"

namespace quill::cli {

struct Finding {
  std::optional<int64_t> position;  // nothing for a finding about the whole library
  std::string kind;                 // time, undated, zero, separator, empty-group, dot-group, look-alike,
                                    // collision, refused, code-page, positions
  std::string groupPath;
  std::string name;
  std::string whatHappens;
};

// The findings, function by function in list order (several for one
// function where several things change it), then the one about the
// positions when the functions that come back are not already numbered
// 1, 2, 3 ... in path order, which packing gives them.
std::vector<Finding> findRoundTripLosses(const std::vector<const Function*>& selected, TargetSystem system);

}  // namespace quill::cli
