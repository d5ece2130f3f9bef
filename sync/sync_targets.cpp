#include "sync/sync_targets.h"

#include <algorithm>
#include <unordered_map>

#include "composition/target_path.h"
#include "filter/name_filter.h"
#include "funclib/func_library.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

namespace quill::sync {
namespace {

// The path with "/" between its levels, converted as wide text: on
// Windows a trail byte of a double-byte character may be a backslash.
std::string withSlashes(const std::string& shownPath) {
  if (platform::kPathSeparator == '/') return shownPath;
  std::wstring wide = platform::toWide(shownPath);
  std::replace(wide.begin(), wide.end(), L'\\', L'/');
  return platform::toNarrow(wide);
}

// Where below the directory the target lies, from the path composed for
// it; false, with the failure reported, when it leaves the directory or
// an earlier function writes the same file.
bool placeTarget(SyncTarget& target, bool contained, const platform::PathContainment& containment,
                 std::unordered_map<std::string, int64_t>& positionOfPath, const SyncSettings& settings,
                 SyncReport& report) {
  std::optional<std::string> below;
  if (contained) below = containment.relativeBelow(target.path);
  if (!below) {
    report.failure("Cannot write \"" + target.path + "\": it lies outside \"" + settings.dir + "\"");
    return false;
  }
  target.recordPath = withSlashes(*below);
  target.shownPath = std::move(*below);
  const int64_t position = target.entry->position;
  const auto [first, isNew] = positionOfPath.emplace(platform::samePathKey(target.recordPath), position);
  if (!isNew) {
    report.failure("Cannot write \"" + target.path + "\": the function at position " +
                   std::to_string(first->second) + " writes it already (this one is at position " +
                   std::to_string(position) + ")");
  }
  return isNew;
}

}  // namespace

std::vector<SyncTarget> composeSyncTargets(const FuncList& list, const SyncSettings& settings,
                                           SyncReport& report) {
  const bool filterInForce = isNamePatternInForce(settings.pattern);
  const NameFilter filter(filterInForce ? settings.pattern : std::string());
  TargetPathComposer composer(settings.dir, !settings.flat);
  const platform::PathContainment containment(settings.dir);
  std::vector<SyncTarget> targets;
  std::unordered_map<std::string, int64_t> positionOfPath;
  const int count = list.count;
  for (int index = 0; index < count; ++index) {
    const FuncEntry& entry = entryAt(list, index);
    if (filterInForce && !filter.matchesNamePattern(entry.name)) continue;
    TargetPath composed = composer.composeTargetPath(entry);
    SyncTarget target{&entry, std::move(composed.path), std::move(composed.dir), {}, {}};
    if (placeTarget(target, composed.contained, containment, positionOfPath, settings, report))
      targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace quill::sync
