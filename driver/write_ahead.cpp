#include "driver/write_ahead.h"

#include <algorithm>
#include <chrono>

#include "driver/directory_maker.h"
#include "file_dates/stamp_file_time.h"
#include "funclib/func_library.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/replacement_file.h"
#include "platform/tree_files.h"

namespace quill {
namespace {

// How many entries the helpers may be ahead of the ordered visit: it bounds
// the memory of the results and what a question has to take back.
constexpr int kWindow = 4096;
// Each helper takes on a run of this many entries at a time. The entries of
// a directory mostly follow each other, and a file system creates files in
// one directory one at a time: helpers apart by a run mostly work in
// directories of their own.
constexpr int kChunk = 128;
// After a take-back the helpers may be only as far ahead as the ordered
// visit has come since, but at least this many entries: a run that asks
// often does not have them write and take back a whole window each time.
constexpr int kLeastWindow = 64;
// The ordered visit wakes helpers that wait for room once a quarter of
// the window has opened up again, but not before this many entries: each
// wake of a helper costs the ordered visit, and with a quarter of the
// window every helper it wakes has runs of entries to write.
constexpr int kWakeEvery = 64;

// Marks a helper's making of names: while the counter is odd, a directory
// or a file it made may not be recorded yet.
class MakingWindow {
 public:
  explicit MakingWindow(std::atomic<unsigned>& counter) : counter_(counter) { counter_.fetch_add(1); }
  ~MakingWindow() { counter_.fetch_add(1, std::memory_order_release); }
  MakingWindow(const MakingWindow&) = delete;
  MakingWindow& operator=(const MakingWindow&) = delete;

 private:
  std::atomic<unsigned>& counter_;
};

// Whether the system may read the level's last name as that of a
// stored-object file ("<name>.qef.stm"): it ends in ".stm" in any case,
// also before dots and spaces that Windows drops. Names that differ only
// in case are one on Windows and on some file systems elsewhere.
bool mayNameStoredObject(const std::string& level) {
  std::string key = platform::samePathKey(level);
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  constexpr std::string_view kSuffix = ".stm";
  if (key.size() < kSuffix.size()) return false;
  const std::string_view end = std::string_view(key).substr(key.size() - kSuffix.size());
  return std::equal(end.begin(), end.end(), kSuffix.begin(),
                    [](char a, char b) { return a == b || (a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b); });
}

}  // namespace

// What one helper keeps from entry to entry.
// The pattern is compiled for each: a compiled pattern keeps the state of
// its matching in itself, so that one thread at a time may use it.
class WriteAhead::Helper {
 public:
  Helper(const RunSettings& settings, bool filterInForce)
      : filter(filterInForce ? settings.namePattern : std::string()),
        composer(settings.pathName, settings.createSubDir) {}
  const NameFilter filter;
  TargetPathComposer composer;
  DirectoryMaker directories;
};

WriteAhead::WriteAhead(const RunSettings& settings, const FuncList& list, bool filterInForce, int count,
                       int helpers)
    : settings_(settings),
      list_(list),
      filterInForce_(filterInForce),
      count_(count),
      helpers_(helpers),
      slots_(static_cast<size_t>(std::min(count, kWindow))),
      making_(std::make_unique<Making[]>(static_cast<size_t>(helpers))) {
  // At first the helpers may be a whole window ahead.
  lastTakeBack_ = -kWindow;
}

WriteAhead::~WriteAhead() { stop(); }

void WriteAhead::start(int from) {
  for (Slot& slot : slots_) slot.published.store(-1, std::memory_order_relaxed);
  from_ = from;
  next_.store(0);
  limit_.store(from + windowAt(from));
  lastWake_ = from;
  stopping_.store(false);
  running_ = true;
  try {
    for (int helper = 0; helper < helpers_; ++helper)
      threads_.emplace_back(&WriteAhead::runHelper, this, helper);
  } catch (...) {
    // No thread to be had: the ordered visit does everything itself.
    stop();
    disabled_ = true;
  }
}

void WriteAhead::stop() {
  if (!running_) return;
  stopping_.store(true);
  limit_.store(-1);
  wake(room_);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  running_ = false;
}

void WriteAhead::runHelper(int helper) {
  std::unique_ptr<Helper> state;
  try {
    state = std::make_unique<Helper>(settings_, filterInForce_);
  } catch (...) {
    // Every entry this helper takes on is then left to the ordered visit.
  }
  while (!stopping_.load(std::memory_order_relaxed)) {
    const int first = from_ + next_.fetch_add(1) * kChunk;
    if (first >= count_) return;
    const int end = std::min(count_, first + kChunk);
    for (int index = first; index < end; ++index) {
      if (!awaitRoomFor(index)) return;
      Making& making = making_[static_cast<size_t>(helper)];
      making.inEntry.store(true);
      if (stopping_.load()) {
        making.inEntry.store(false);
        return;
      }
      Slot& slot = slotOf(index);
      slot.made.clear();
      slot.adopted.clear();
      try {
        slot.result = state ? writeOne(helper, index, *state, slot.made, slot.adopted) : AheadResult();
      } catch (...) {
        slot.result = AheadResult();
      }
      making.inEntry.store(false);
      slot.published.store(index);
      // Only the result the ordered visit waits for wakes it: with
      // several helpers publishing, the others would wake it for nothing.
      if (awaited_.load() == index) wake(published_);
    }
  }
}

bool WriteAhead::awaitRoomFor(int index) {
  if (index < limit_.load(std::memory_order_acquire)) return !stopping_.load(std::memory_order_relaxed);
  waiting_.fetch_add(1);
  {
    std::unique_lock<std::mutex> lock(waitMutex_);
    room_.wait(lock, [&] { return stopping_.load() || index < limit_.load(); });
  }
  waiting_.fetch_sub(1);
  return !stopping_.load();
}

void WriteAhead::wake(std::condition_variable& waiters) {
  // Taking the lock orders the wake after a waiter's last look at what it
  // waits for, or before it: no wake is lost.
  { const std::lock_guard<std::mutex> lock(waitMutex_); }
  waiters.notify_all();
}

std::optional<AheadResult> WriteAhead::filteredOut(Helper& state, const FuncEntry& entry) const {
  if (!filterInForce_) return std::nullopt;
  // A match the library gave up on is reported by the ordered visit.
  const NameFilter::Match match = state.filter.matchName(entry.name);
  if (match.matchFailed) return AheadResult();
  if (match.matches) return std::nullopt;
  AheadResult result;
  result.outcome = AheadResult::Outcome::kNotTaken;
  return result;
}

bool WriteAhead::readyDirectory(int helper, int index, Helper& state, const std::string& dir,
                                std::vector<platform::FileIdentity>& made,
                                std::vector<platform::FileIdentity>& adopted) {
  if (state.directories.knows(dir)) return true;
  if (settings_.createStmFile && wouldMakeStoredObjectName(dir)) return false;
  {
    const MakingWindow window(making_[static_cast<size_t>(helper)].directories);
    // Once stopping, nothing new is made (takeBackAfterFault counts on it).
    if (stopping_.load()) return false;
    std::vector<std::string> levels;
    bool madeDirectory = false;
    try {
      madeDirectory = state.directories.ensure(dir, &levels);
    } catch (...) {
    }
    for (const std::string& level : levels) record(index, level, true, made);
    if (!madeDirectory) return false;
  }
  // A directory this helper has not met before may be one made for a later
  // entry: then it is this entry's under the same name, or it clashes.
  return !levelsClash(index, dir, adopted);
}

bool WriteAhead::wouldMakeStoredObjectName(const std::string& dir) const {
  for (const std::string& level : DirectoryMaker::levelsOf(dir)) {
    if (mayNameStoredObject(level) && !platform::identityOf(level)) return true;
  }
  return false;
}

bool WriteAhead::writeMadeFile(platform::OutputFile& file, const FuncEntry& entry,
                               const platform::FileIdentity& id, const std::string& path) {
  try {
    file.writeContent(entryText(entry.text));
    stampFileTime(file, entry.timeStamp);
    file.close();
    return true;
  } catch (...) {
    // The ordered visit writes it again, and meets the failure itself if
    // it is still there.
    file.closeQuietly();
    forget(id);
    platform::removeFile(path);
    return false;
  }
}

AheadResult WriteAhead::writeOne(int helper, int index, Helper& state,
                                 std::vector<platform::FileIdentity>& made,
                                 std::vector<platform::FileIdentity>& adopted) {
  const FuncEntry& entry = entryAt(list_, index);
  if (std::optional<AheadResult> decided = filteredOut(state, entry)) return *decided;
  AheadResult result;
  result.target = state.composer.composeTargetPath(entry);
  if (!result.target.contained) return result;
  if (!readyDirectory(helper, index, state, result.target.dir, made, adopted)) return result;
  const std::string& path = result.target.path;
  platform::OutputFile file;
  std::optional<platform::FileIdentity> madeFile;
  {
    const MakingWindow window(making_[static_cast<size_t>(helper)].files);
    if (stopping_.load()) return result;
    if (!file.createNew(path)) {
      result.outcome = AheadResult::Outcome::kFound;
    } else {
      madeFile = record(index, path, false, made);
      if (!madeFile) {
        // A file that cannot be told apart from others cannot be taken back
        // safely: it goes at once, and the ordered visit makes it.
        file.closeQuietly();
        platform::removeFile(path);
        return AheadResult();
      }
    }
  }
  if (result.outcome == AheadResult::Outcome::kFound) {
    // What stands there may be a later entry's, made ahead under a name
    // that is this one's too: then the ordered visit does this one itself.
    awaitMaking(true);
    if (madeAheadFor(index, path)) return AheadResult();
    return result;
  }
  if (!writeMadeFile(file, entry, *madeFile, path)) return result;
  if (settings_.createStmFile) lookAheadAtStoredObject(path);
  result.outcome = AheadResult::Outcome::kWritten;
  return result;
}

void WriteAhead::lookAheadAtStoredObject(const std::string& path) {
  // Mostly nothing stands there yet, nor a leftover of an interrupted
  // replacement beside it. A look that finds nothing leaves the system's
  // memory of the missing name behind, so that the export on the main
  // thread, which does the writing that must stay in order, no longer
  // searches the directory for either name: that search is done here.
  try {
    const std::string stm = path + ".stm";
    platform::identityOf(stm);
    platform::identityOf(platform::temporaryNameFor(stm));
  } catch (...) {
    // Only the look is lost.
  }
}

std::optional<platform::FileIdentity> WriteAhead::record(int owner, const std::string& path, bool directory,
                                                         std::vector<platform::FileIdentity>& made) {
  const std::optional<platform::FileIdentity> id = platform::identityOf(path);
  if (!id) return std::nullopt;
  try {
    made.push_back(*id);
    const std::lock_guard<std::mutex> lock(madeMutex_);
    madeAhead_.insert_or_assign(*id, Made{owner, path, directory});
  } catch (...) {
    return std::nullopt;
  }
  return id;
}

void WriteAhead::forget(const platform::FileIdentity& id) {
  const std::lock_guard<std::mutex> lock(madeMutex_);
  madeAhead_.erase(id);
}

namespace {

// Waits until the window that is open on the counter, if one is, closes. A
// name is made in some microseconds: spin, then yield.
void awaitClosing(const std::atomic<unsigned>& counter) {
  const unsigned seen = counter.load(std::memory_order_acquire);
  if ((seen & 1) == 0) return;
  for (int spin = 0; counter.load(std::memory_order_acquire) == seen; ++spin) {
    if (spin > 20000) std::this_thread::yield();
  }
}

}  // namespace

void WriteAhead::awaitMaking(bool filesToo) const {
  for (int helper = 0; helper < helpers_; ++helper) {
    const Making& making = making_[static_cast<size_t>(helper)];
    awaitClosing(making.directories);
    if (filesToo) awaitClosing(making.files);
  }
}

AheadResult WriteAhead::take(int index) {
  if (disabled_) return AheadResult();
  if (!running_) start(index);
  if (disabled_) return AheadResult();
  taken_.store(index);
  Slot& slot = slotOf(index);
  // The helpers are mostly ahead: a short spin saves putting the thread to
  // sleep and waking it for every entry.
  for (int spin = 0; spin < 20000 && slot.published.load(std::memory_order_acquire) != index; ++spin) {
  }
  if (slot.published.load() != index) {
    // The helper that has the entry may still sleep for room it has had
    // for some entries: it is woken only now and then.
    if (waiting_.load() > 0) wake(room_);
    awaited_.store(index);
    std::unique_lock<std::mutex> lock(waitMutex_);
    published_.wait(lock, [&] { return slot.published.load() == index; });
    awaited_.store(-1);
  }
  return std::move(slot.result);
}

void WriteAhead::keep(int index) {
  if (disabled_) return;
  Slot& slot = slotOf(index);
  if (running_ && slot.published.load(std::memory_order_acquire) == index &&
      (!slot.made.empty() || !slot.adopted.empty())) {
    const std::lock_guard<std::mutex> lock(madeMutex_);
    for (const platform::FileIdentity& id : slot.made) {
      const auto it = madeAhead_.find(id);
      if (it != madeAhead_.end() && it->second.owner == index) madeAhead_.erase(it);
    }
    // Directories made ahead for later entries under this entry's own
    // names: this entry would have made them, so they stay with it.
    for (const platform::FileIdentity& id : slot.adopted) madeAhead_.erase(id);
  }
  if (!running_) return;
  const int window = windowAt(index);
  limit_.store(index + 1 + window);
  if (index - lastWake_ >= std::max(kWakeEvery, window / 4) && waiting_.load() > 0) {
    lastWake_ = index;
    wake(room_);
  }
}

int WriteAhead::windowAt(int index) const { return std::clamp(index - lastTakeBack_, kLeastWindow, kWindow); }

bool WriteAhead::stopAndTakeBack(int first) {
  stop();
  lastTakeBack_ = first;
  std::vector<Made> files;
  std::vector<Made> directories;
  {
    const std::lock_guard<std::mutex> lock(madeMutex_);
    for (auto it = madeAhead_.begin(); it != madeAhead_.end();) {
      if (it->second.owner < first) {
        ++it;
        continue;
      }
      (it->second.directory ? directories : files).push_back(std::move(it->second));
      it = madeAhead_.erase(it);
    }
  }
  for (const Made& file : files) platform::removeFile(file.path);
  // A directory's path is longer than that of every directory above it.
  std::sort(directories.begin(), directories.end(),
            [](const Made& a, const Made& b) { return a.path.size() > b.path.size(); });
  for (const Made& directory : directories) platform::removeEmptyDirectory(directory.path);
  return !files.empty() || !directories.empty();
}

bool WriteAhead::madeAheadAfter(int index, const std::string& path) {
  // Mostly nothing stands there, which one look settles: a helper that is
  // making the name now could as well make it just after the look. Only
  // what does stand there may be a helper's that is not recorded yet.
  const std::optional<platform::FileIdentity> id = platform::identityOf(path);
  if (!id) return false;
  if (running_) awaitMaking(true);
  return madeAheadAs(index, *id);
}

bool WriteAhead::madeAheadFor(int index, const std::string& path) {
  const std::optional<platform::FileIdentity> id = platform::identityOf(path);
  return id && madeAheadAs(index, *id);
}

bool WriteAhead::madeAheadAs(int index, const platform::FileIdentity& id) {
  const std::lock_guard<std::mutex> lock(madeMutex_);
  const auto it = madeAhead_.find(id);
  return it != madeAhead_.end() && it->second.owner > index;
}

bool WriteAhead::levelsClash(int index, const std::string& dir,
                             std::vector<platform::FileIdentity>& adopted) {
  // A level is a directory: only the making of directories matters.
  awaitMaking(false);
  for (const std::string& level : DirectoryMaker::levelsOf(dir)) {
    const std::optional<platform::FileIdentity> id = platform::identityOf(level);
    if (!id) continue;
    const std::lock_guard<std::mutex> lock(madeMutex_);
    const auto it = madeAhead_.find(*id);
    if (it == madeAhead_.end() || it->second.owner <= index) continue;
    if (it->second.path != level) return true;
    adopted.push_back(*id);
  }
  return false;
}

void WriteAhead::takeBackAfterFault() noexcept {
  stopping_.store(true);
  limit_.store(-1);
  // A helper that is making a name finishes it and records it; one that
  // faulted there itself never does, hence the deadline. It is a time, not
  // a count of turns: under load (and under wine) writing one file may take
  // far longer than any fixed count. Reading the clock and yielding are
  // safe in a fault handler.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const auto patient = [&deadline] { return std::chrono::steady_clock::now() < deadline; };
  for (int helper = 0; helper < helpers_; ++helper) {
    // A helper finishes the entry it has (its file is closed then: on
    // Windows an open file cannot be removed) and takes on no other.
    const Making& making = making_[static_cast<size_t>(helper)];
    while (making.inEntry.load() && patient()) std::this_thread::yield();
  }
  while (!madeMutex_.try_lock()) {
    if (!patient()) return;
    std::this_thread::yield();
  }
  const std::lock_guard<std::mutex> lock(madeMutex_, std::adopt_lock);
  const int last = taken_.load();
  try {
    for (const auto& [id, made] : madeAhead_) {
      if (made.owner > last && !made.directory) platform::removeFile(made.path);
    }
    // Deepest first without sorting (which may need memory): passes until
    // one removes nothing.
    for (bool removed = true; removed;) {
      removed = false;
      for (const auto& [id, made] : madeAhead_) {
        if (made.owner > last && made.directory && platform::removeEmptyDirectory(made.path) == 0)
          removed = true;
      }
    }
  } catch (...) {
    // On Windows a name may need memory to be converted: what is left stays.
  }
}

}  // namespace quill
