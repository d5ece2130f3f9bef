// Writing ahead: helper threads make the new files of later entries (an
// exclusive create that succeeds, with the directories it needs), written
// and dated, while the ordered visit (ordered_visit.h) prints, asks and
// decides in the order of the list. A helper never touches what stood
// before: a file it finds is left to the ordered visit. Everything a helper
// makes is recorded with the entry it was made for, so that it can be taken
// back (removed: it was made new by this run) before a question waits or
// when the ordered visit finds that an entry must be done in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "composition/target_path.h"
#include "driver/run_settings.h"
#include "filter/name_filter.h"
#include "funcdll/include/funcdll.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"

namespace quill {

struct AheadResult {
  enum class Outcome {
    kNotTaken,  // the name filter leaves the entry out
    kWritten,   // its file was new: made, written, dated and closed
    kFound,     // something stood at its path, not made ahead for a later
                // entry: the ordered visit settles it
    kLeft,      // anything else: a refused path, a failure, a directory
                // it would make under a stored-object name (see
                // wouldMakeStoredObjectName), or a name the entry needs
                // that was made ahead for a later entry (its file's, or a
                // directory under another name); nothing is left of it but
                // directories it made, which stay recorded
  };
  Outcome outcome = Outcome::kLeft;
  TargetPath target{};  // for kWritten and kFound
};

class WriteAhead {
 public:
  // Helpers for the entries 0 to count - 1 of the list, which take an
  // entry only when its name matches the settings' pattern, if it is in
  // force.
  WriteAhead(const RunSettings& settings, const FuncList& list, bool filterInForce, int count, int helpers);
  ~WriteAhead();  // stops the helpers, taking nothing back
  WriteAhead(const WriteAhead&) = delete;
  WriteAhead& operator=(const WriteAhead&) = delete;

  // The outcome for the entry, waiting for it. Entries are taken one after
  // the other, each once; stopped helpers start again from the entry.
  AheadResult take(int index);

  // The entry is done with: what was made for it stays for good.
  void keep(int index);

  // Stops the helpers and removes everything they made for the entries
  // from `first` on: the files, then the directories, the deepest first (a
  // directory that holds anything stays). Gives true when anything had
  // been made for them.
  bool stopAndTakeBack(int first);

  // True when what stands at the path (following links) was made ahead for
  // an entry after `index`; false when nothing stands there or something
  // else does.
  bool madeAheadAfter(int index, const std::string& path);

  // For a fault that ends the process: keeps the helpers from making more
  // and removes what they made for entries after the one the ordered visit
  // took last, as far as that can be done without waiting long and without
  // memory. Safe in a signal handler, on any thread.
  void takeBackAfterFault() noexcept;

 private:
  struct Made {
    int owner;         // the entry it was made for
    std::string path;  // as it was made
    bool directory;
  };
  struct Slot {
    std::atomic<int> published{-1};  // the entry whose result this holds
    AheadResult result;
    std::vector<platform::FileIdentity> made;  // what was made for it
    // Directories made ahead for later entries that are this one's names.
    std::vector<platform::FileIdentity> adopted;
  };
  class Helper;

  void start(int from);
  void stop();
  void runHelper(int helper);
  // Waits until the entry is within the window; false when stopping.
  bool awaitRoomFor(int index);
  void wake(std::condition_variable& waiters);
  AheadResult writeOne(int helper, int index, Helper& state, std::vector<platform::FileIdentity>& made,
                       std::vector<platform::FileIdentity>& adopted);
  // The result of an entry that the name filter decides on ahead (not
  // taken, or left to the ordered visit); nothing when it goes on.
  std::optional<AheadResult> filteredOut(Helper& state, const FuncEntry& entry) const;
  // Makes the directory of the entry's file where this helper has not met
  // it yet; false when the entry is left to the ordered visit.
  bool readyDirectory(int helper, int index, Helper& state, const std::string& dir,
                      std::vector<platform::FileIdentity>& made,
                      std::vector<platform::FileIdentity>& adopted);
  // With "o" the ordered visit exports each entry's ".stm" file after its
  // ".qef" file, and nothing made ahead may stand where it goes: a file
  // made ahead is a ".qef" file, but a directory may have any name. So a
  // directory that would be made under a name that may be read as a
  // ".stm" file's is left to the ordered visit; true for such a one.
  bool wouldMakeStoredObjectName(const std::string& dir) const;
  // Looks at the path of the ".stm" file that the ordered visit's export
  // will write beside the entry's file, and at nothing else.
  static void lookAheadAtStoredObject(const std::string& path);
  // Writes and dates the file made new for the entry; on failure it is
  // removed again, for the ordered visit to meet the failure itself.
  bool writeMadeFile(platform::OutputFile& file, const FuncEntry& entry, const platform::FileIdentity& id,
                     const std::string& path);
  // Whether what stands at the path was made for an entry after `index`.
  bool madeAheadFor(int index, const std::string& path);
  bool madeAheadAs(int index, const platform::FileIdentity& id);
  // Whether a level of the directory was made for an entry after `index`
  // under another name; levels made for one under the same name are added
  // to `adopted`.
  bool levelsClash(int index, const std::string& dir, std::vector<platform::FileIdentity>& adopted);
  // Records what was made at the path for the entry; nothing when it
  // cannot be looked at (or no memory is left).
  std::optional<platform::FileIdentity> record(int owner, const std::string& path, bool directory,
                                               std::vector<platform::FileIdentity>& made);
  void forget(const platform::FileIdentity& id);
  // Waits until every directory (and with filesToo every file) a helper is
  // making now is recorded.
  void awaitMaking(bool filesToo) const;
  // How far the helpers may be ahead of the entry.
  int windowAt(int index) const;
  Slot& slotOf(int index) { return slots_[static_cast<size_t>(index) % slots_.size()]; }

  const RunSettings& settings_;
  const FuncList& list_;
  const bool filterInForce_;
  const int count_;
  const int helpers_;

  std::vector<Slot> slots_;
  int from_ = 0;                  // the first entry of the helpers' runs
  std::atomic<int> next_{0};      // the next run of entries a helper takes on
  std::atomic<int> limit_{0};     // helpers take on entries below it; -1: stop
  std::atomic<int> waiting_{0};   // helpers waiting for the limit to move
  std::atomic<int> awaited_{-1};  // the entry the ordered visit waits for; -1: none
  // Where the main thread waits for a result and helpers for room.
  std::mutex waitMutex_;
  std::condition_variable published_;
  std::condition_variable room_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> taken_{-1};  // the entry the ordered visit took last
  // Two counters a helper, each odd while it makes names of its kind that
  // are not recorded yet.
  struct Making {
    std::atomic<unsigned> directories{0};
    std::atomic<unsigned> files{0};
    std::atomic<bool> inEntry{false};  // from taking on an entry to its result
  };
  std::unique_ptr<Making[]> making_;
  std::vector<std::thread> threads_;
  bool running_ = false;
  bool disabled_ = false;  // no thread could be started
  int lastTakeBack_ = 0;   // the entry of the last take-back
  int lastWake_ = 0;       // the entry at which keep last woke helpers

  std::mutex madeMutex_;
  std::unordered_map<platform::FileIdentity, Made, platform::FileIdentityHash> madeAhead_;
};

}  // namespace quill
