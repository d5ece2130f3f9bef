#include "driver/ordered_visit.h"

#include <cstdlib>
#include <cstring>

#include "driver/last_resort.h"
#include "driver/write_ahead.h"

namespace quill {
namespace {

constexpr int kDefaultThreads = 8;
constexpr int kMostThreads = 64;

using Outcome = AheadResult::Outcome;

// One entry of the ordered visit, with what the helpers did for it. Where
// their work may not be what the walk on one thread would have done (a
// name made ahead for a later entry stands in the way, or the entry
// failed), everything made for this entry and later ones is taken back and
// the entry is done in order.
bool visitOne(ExtractionRun& run, WriteAhead& ahead, int index) {
  const AheadResult result = ahead.take(index);
  switch (result.outcome) {
    case Outcome::kNotTaken:
      ahead.keep(index);
      return true;
    case Outcome::kWritten:
      ahead.keep(index);
      // Nothing made ahead stands where the ".stm" file goes: the helpers
      // make no directory under a name that may be read as one.
      return finishWrittenEntry(run, index, result.target.path);
    case Outcome::kFound:
      ahead.keep(index);
      return extractEntry(run, index);
    case Outcome::kLeft:
      break;
  }
  ahead.stopAndTakeBack(index);
  return extractEntry(run, index);
}

}  // namespace

int writerThreadCount(const char* setting, int processors) {
  if (setting != nullptr && *setting != '\0') {
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (*end == '\0' && value >= 1 && value <= kMostThreads) return static_cast<int>(value);
  }
  return processors < kDefaultThreads ? (processors < 1 ? 1 : processors) : kDefaultThreads;
}

bool visitEntries(ExtractionRun& run, int count, int threads) {
  if (threads <= 1 || count <= 1) {
    for (int index = 0; index < count; ++index) {
      if (!extractEntry(run, index)) return false;
    }
    return true;
  }
  WriteAhead ahead(run.settings, run.list, run.filterInForce, count, threads);
  setFaultCleanup([](void* context) noexcept { static_cast<WriteAhead*>(context)->takeBackAfterFault(); },
                  &ahead);
  const struct Unset {
    ~Unset() { setFaultCleanup(nullptr, nullptr); }
  } unset;
  run.takeBackWorkAhead = [&ahead](int index) { return ahead.stopAndTakeBack(index + 1); };
  int index = 0;
  try {
    for (; index < count; ++index) {
      if (!visitOne(run, ahead, index)) {
        ahead.stopAndTakeBack(index + 1);
        run.takeBackWorkAhead = nullptr;
        return false;
      }
    }
  } catch (...) {
    // The run ends here: nothing of a later entry may stay.
    ahead.stopAndTakeBack(index + 1);
    run.takeBackWorkAhead = nullptr;
    throw;
  }
  run.takeBackWorkAhead = nullptr;
  return true;
}

}  // namespace quill
