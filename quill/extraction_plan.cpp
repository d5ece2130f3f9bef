#include "quill/extraction_plan.h"

#include "composition/target_path.h"
#include "platform/path_rules.h"

namespace quill::cli {
namespace {

// The first level the system refuses, "." and ".." aside (the system
// resolves them; one that leaves the directory is the containment
// test's to refuse).
std::string firstRefusal(const std::string& composed) {
  const std::vector<std::string> levels = splitLevels(composed);
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    if (level.empty() || level == "." || level == "..") continue;
    std::string refusal = levelRefusal(level, i + 1 == levels.size(), runningSystem());
    if (!refusal.empty()) return refusal;
  }
  return std::string();
}

}  // namespace

std::vector<PlannedFile> planExtraction(const std::vector<const Function*>& selected, const std::string& dir,
                                        bool createSubDir) {
  TargetPathComposer composer(dir, createSubDir);
  // PathName and its separator begin every composed path.
  const size_t prefix = platform::withPlatformSeparators(dir).size() + 1;
  std::vector<PlannedFile> plan;
  plan.reserve(selected.size());
  for (const Function* function : selected) {
    const TargetPath target = composer.composeTargetPath(*function->entry);
    PlannedFile file;
    file.function = function;
    file.composed = target.path.substr(prefix);
    // A level the system refuses says more than the containment test,
    // which on Windows also fails for a device name (it resolves to one).
    file.refusal = firstRefusal(file.composed);
    if (file.refusal.empty() && !target.contained) file.refusal = "the path leaves the directory";
    if (file.refusal.empty()) file.path = composer.relativeToPathName(target.path).value_or(std::string());
    plan.push_back(std::move(file));
  }
  return plan;
}

}  // namespace quill::cli
