#include "sync/sync_targets.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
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

// What one thread composes for a run of the list's entries, each thread
// with a filter, composer and containment of its own: none of them may be
// shared between threads.
class EntryComposer {
 public:
  explicit EntryComposer(const SyncSettings& settings)
      : filterInForce_(isNamePatternInForce(settings.pattern)),
        filter_(filterInForce_ ? settings.pattern : std::string()),
        composer_(settings.dir, !settings.flat),
        containment_(settings.dir) {}

  // The entry's target, its paths below the directory filled in when it
  // stays inside; nothing when the pattern leaves it out.
  std::optional<SyncTarget> compose(const FuncEntry& entry) {
    if (filterInForce_ && !filter_.matchesNamePattern(entry.name)) return std::nullopt;
    TargetPath composed = composer_.composeTargetPath(entry);
    SyncTarget target{&entry, std::move(composed.path), std::move(composed.dir), {}, {}};
    if (!composed.contained) return target;
    if (std::optional<std::string> below = containment_.relativeBelow(target.path)) {
      target.recordPath = withSlashes(*below);
      target.shownPath = std::move(*below);
    }
    return target;
  }

 private:
  const bool filterInForce_;
  const NameFilter filter_;
  TargetPathComposer composer_;
  const platform::PathContainment containment_;
};

constexpr unsigned kMostThreads = 8;
constexpr int kRun = 1024;  // entries a thread composes at a time

// Every entry's target in list order, composed on several threads.
std::vector<std::optional<SyncTarget>> composeEntries(const FuncList& list, const SyncSettings& settings) {
  const int count = list.count;
  std::vector<std::optional<SyncTarget>> composed(static_cast<std::size_t>(std::max(count, 0)));
  const unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMostThreads);
  // Made here, where a failure to make one (a current directory that
  // cannot be read) is raised to the caller.
  std::vector<std::unique_ptr<EntryComposer>> composers;
  for (unsigned t = 0; t < threads; ++t) composers.push_back(std::make_unique<EntryComposer>(settings));
  std::atomic<int> next{0};
  const auto work = [&](EntryComposer& composer) {
    for (int run; (run = next.fetch_add(1, std::memory_order_relaxed)) * kRun < count;) {
      for (int index = run * kRun; index < std::min(count, (run + 1) * kRun); ++index)
        composed[static_cast<std::size_t>(index)] = composer.compose(entryAt(list, index));
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads && static_cast<int>(t) * kRun < count; ++t)
      helpers.emplace_back(work, std::ref(*composers[t]));
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there and this one do the rest.
  }
  work(*composers[0]);
  for (std::thread& helper : helpers) helper.join();
  return composed;
}

// False, with the failure reported, when the target leaves the directory
// or an earlier function writes the same file.
bool placeTarget(const SyncTarget& target, std::unordered_map<std::string, int64_t>& positionOfPath,
                 const SyncSettings& settings, SyncReport& report) {
  if (target.shownPath.empty()) {
    report.failure("Cannot write \"" + target.path + "\": it lies outside \"" + settings.dir + "\"");
    return false;
  }
  const int64_t position = target.entry->position;
  const auto [first, isNew] = positionOfPath.emplace(platform::samePathKey(target.recordPath), position);
  if (!isNew) {
    report.failure("Cannot write \"" + target.path + "\": the function at position " +
                   std::to_string(first->second) + " writes it already (this one is at position " +
                   std::to_string(position) + ")");
  }
  return isNew;
}

bool looksLikeAFileName(std::string_view level) {
  std::string lower(level);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower.find(".qef") != std::string::npos || lower.find(".quill-partial") != std::string::npos;
}

}  // namespace

bool directoriesMayMeetFiles(const std::vector<SyncTarget>& targets) {
  for (const SyncTarget& target : targets) {
    const std::string_view path = target.recordPath;
    for (std::size_t start = 0, slash; (slash = path.find('/', start)) != std::string_view::npos;
         start = slash + 1) {
      if (looksLikeAFileName(path.substr(start, slash - start))) return true;
    }
  }
  return false;
}

std::vector<SyncTarget> composeSyncTargets(const FuncList& list, const SyncSettings& settings,
                                           SyncReport& report) {
  std::vector<std::optional<SyncTarget>> composed = composeEntries(list, settings);
  std::vector<SyncTarget> targets;
  targets.reserve(composed.size());
  std::unordered_map<std::string, int64_t> positionOfPath;
  positionOfPath.reserve(composed.size());
  for (std::optional<SyncTarget>& target : composed) {
    if (target && placeTarget(*target, positionOfPath, settings, report))
      targets.push_back(std::move(*target));
  }
  return targets;
}

}  // namespace quill::sync
