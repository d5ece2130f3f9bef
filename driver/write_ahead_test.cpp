/*
 * Drives WriteAhead over real files in a temporary directory, with the test thread in the part of
 * the ordered visit: it takes an entry, checks the outcome, keeps it and goes on to the next
 * index. The helpers run at their own pace, so tests that need work done ahead first wait for a
 * late entry's file, and one test accepts either winner of a race between two entries. Two tables
 * follow, one of directory names that may read as stored-object files, one of settings for the
 * number of writer threads.
 */
#include "driver/write_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/ordered_visit.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

using Outcome = AheadResult::Outcome;

// A list of entries held in the test's own memory, as the component lays
// one out.
class EntryList {
 public:
  void add(std::string name, std::string group, std::string text) {
    names_.push_back(std::move(name));
    groups_.push_back(std::move(group));
    texts_.push_back(std::move(text));
  }
  // To be called after the last add: a further add may move the strings and leave the entries
  // pointing at their old places. The result refers to this object, which must outlive the
  // WriteAhead that reads it.
  const FuncList& list() {
    // The vector gets its full size before any address is taken, so the pointers collected below
    // stay valid.
    entries_.assign(names_.size(), FuncEntry{});
    pointers_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
      // The fraction is the time of day: 0.385 of 86400 seconds is 33264 seconds, or 9 hours, 14
      // minutes and 24 seconds.
      entries_[i].timeStamp = 44259.385;  // 2021-03-04 09:14:24
      entries_[i].name = names_[i].c_str();
      entries_[i].text = texts_[i].c_str();
      entries_[i].groupPath = groups_[i].c_str();
      pointers_.push_back(&entries_[i]);
    }
    list_.count = static_cast<int32_t>(names_.size());
    list_.entries = pointers_.data();
    return list_;
  }

 private:
  // Pointers run from list_ to pointers_, from there to entries_, and on into these strings, so a
  // copy of the object would still point into the one it was copied from.
  std::vector<std::string> names_, groups_, texts_;
  std::vector<FuncEntry> entries_;
  std::vector<FuncEntry*> pointers_;
  FuncList list_{};
};

void takeAndKeep(WriteAhead& ahead, int index) {
  ahead.take(index);
  ahead.keep(index);
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class WriteAheadTest : public ::testing::Test {
 protected:
  // As the program does at its start, before any thread dates a file.
  static void SetUpTestSuite() { platform::pinLocalTimeZone(); }

  // count entries F0, F1, ... in groups of ten, /d.
  const FuncList& entries(int count) {
    // Entry 105, for example, becomes "F105" in group "G10". A second call would append to the
    // same list.
    for (int i = 0; i < count; ++i)
      list_.add("F" + std::to_string(i), "G" + std::to_string(i / 10), "text " + std::to_string(i));
    return list_.list();
  }
  std::string pathOf(int i) const {
    return out_ + "/G" + std::to_string(i / 10) + "/F" + std::to_string(i) + ".qef";
  }
  bool exists(const std::string& path) const { return platform::identityOf(path).has_value(); }
  // Waits until the helpers have made the file (they run ahead on their own).
  void awaitFile(const std::string& path) const {
    // Running out of time is not reported here; the caller's next check meets the missing file. A
    // file that exists may still be unwritten or unrecorded: madeAheadAfter waits for the
    // recording, and stopAndTakeBack joins the helpers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exists(path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Declared first because the paths below are built from it. The WriteAhead of a test is a local,
  // so its helpers are joined before the settings and the list they refer to go away.
  test::TempDir dir_;
  const std::string out_ = dir_ / "out";
  RunSettings settings_{"lib.qfl", out_, "", true, false};
  EntryList list_;
};

TEST_F(WriteAheadTest, EveryNewFileIsWrittenAndTakenInOrder) {
  // 3000 entries fit in the first window of 4096, so the helpers may run to the end of the list
  // without waiting for a keep.
  const FuncList& list = entries(3000);
  WriteAhead ahead(settings_, list, false, list.count, 8);
  for (int i = 0; i < list.count; ++i) {
    const AheadResult result = ahead.take(i);
    ASSERT_EQ(result.outcome, Outcome::kWritten) << i;
    ahead.keep(i);
    EXPECT_EQ(readFile(result.target.path), "text " + std::to_string(i));
  }
  // No entry has an index of 3000 or more, so there is nothing to remove and the call gives false.
  EXPECT_FALSE(ahead.stopAndTakeBack(list.count));
}

TEST_F(WriteAheadTest, TakingBackLeavesOnlyTheEntriesBefore) {
  const FuncList& list = entries(2000);
  WriteAhead ahead(settings_, list, false, list.count, 8);
  // Stopping at 105 splits group G10: entries 100 to 104 are kept, 105 to 109 are still ahead.
  for (int i = 0; i < 105; ++i) takeAndKeep(ahead, i);
  // Makes sure that something after entry 105 exists to be taken back. The entries between may be
  // incomplete, since helpers work on separate runs of 128.
  awaitFile(pathOf(1999));
  EXPECT_TRUE(ahead.stopAndTakeBack(105));
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(exists(pathOf(i)), i < 105) << i;
  EXPECT_TRUE(exists(out_ + "/G10"));  // holds entries 100 to 104
  EXPECT_FALSE(exists(out_ + "/G11"));
  // The helpers start again where the ordered visit goes on.
  for (int i = 105; i < 2000; ++i) {
    // The first take starts new helpers with fresh directory knowledge, so the removed G11 is made
    // again. Their limit is 105 + 64 = 169 at first and grows with the visit: keep(200) moves it
    // to 200 + 1 + 95 = 296.
    ASSERT_EQ(ahead.take(i).outcome, Outcome::kWritten) << i;
    ahead.keep(i);
  }
  EXPECT_TRUE(exists(pathOf(1999)));
}

TEST_F(WriteAheadTest, AFileThatWasThereIsFoundAndLeftAlone) {
  const FuncList& list = entries(300);
  ASSERT_EQ(platform::makeDirectory(out_), platform::DirectoryStatus::kMade);
  ASSERT_EQ(platform::makeDirectory(out_ + "/G5"), platform::DirectoryStatus::kMade);
  // The temporary stream closes at the end of the statement, so the content is in place before any
  // helper starts.
  std::ofstream(pathOf(55)) << "old";
  WriteAhead ahead(settings_, list, false, list.count, 8);
  for (int i = 0; i < list.count; ++i) {
    const AheadResult result = ahead.take(i);
    EXPECT_EQ(result.outcome, i == 55 ? Outcome::kFound : Outcome::kWritten) << i;
    if (i == 55) {
      // Something stands at the path, but its identity was never recorded as made ahead, which
      // marks it as older than the run.
      EXPECT_FALSE(ahead.madeAheadAfter(i, result.target.path));
    }
    ahead.keep(i);
  }
  EXPECT_EQ(readFile(pathOf(55)), "old");
}

TEST_F(WriteAheadTest, AFileMadeForALaterEntryIsToldApart) {
  const FuncList& list = entries(300);
  WriteAhead ahead(settings_, list, false, list.count, 8);
  takeAndKeep(ahead, 0);
  awaitFile(pathOf(299));
  EXPECT_TRUE(ahead.madeAheadAfter(0, pathOf(299)));
  // Directories are recorded too: G29 was made for one of the entries 290 to 299, all later than
  // 0.
  EXPECT_TRUE(ahead.madeAheadAfter(0, out_ + "/G29"));
  // The owner must be strictly later than the index asked about, so an entry's own file does not
  // count.
  EXPECT_FALSE(ahead.madeAheadAfter(299, pathOf(299)));
  EXPECT_FALSE(ahead.madeAheadAfter(0, pathOf(0)));  // kept: made for good
  EXPECT_FALSE(ahead.madeAheadAfter(0, out_ + "/nothing"));
}

TEST_F(WriteAheadTest, TheSameNameTwiceIsWrittenOnceAhead) {
  // Entries 5 and 350 share one path but lie in different runs, 0 to 127 and 256 to 383, so two
  // helpers may race to create it.
  for (int i = 0; i < 400; ++i)
    list_.add(i == 350 ? "F5" : "F" + std::to_string(i), "G0", "text " + std::to_string(i));
  const FuncList& list = list_.list();
  WriteAhead ahead(settings_, list, false, list.count, 8);
  for (int i = 0; i < 5; ++i) takeAndKeep(ahead, i);
  // Not kept yet: if entry 350 won, entry 5 has to be taken back first.
  const AheadResult fifth = ahead.take(5);
  if (fifth.outcome == Outcome::kLeft) {
    // Entry 350 was there first: its file is told apart, and goes when
    // everything from entry 5 on is taken back, for the ordered visit to
    // write entry 5 itself.
    EXPECT_TRUE(ahead.madeAheadAfter(5, out_ + "/G0/F5.qef"));
    EXPECT_TRUE(ahead.stopAndTakeBack(5));
    EXPECT_FALSE(exists(out_ + "/G0/F5.qef"));
  } else {
    ASSERT_EQ(fifth.outcome, Outcome::kWritten);
    ahead.keep(5);
    for (int i = 6; i <= 350; ++i) {
      const AheadResult result = ahead.take(i);
      // Entry 350 finds the file of entry 5, an earlier owner or one already kept, so it is kFound
      // and not kLeft.
      EXPECT_EQ(result.outcome, i == 350 ? Outcome::kFound : Outcome::kWritten) << i;
      ahead.keep(i);
    }
    EXPECT_EQ(readFile(fifth.target.path), "text 5");
  }
}

TEST_F(WriteAheadTest, ADirectoryInTheWayLeavesTheEntryToTheOrderedVisit) {
  const FuncList& list = entries(300);
  ASSERT_EQ(platform::makeDirectory(out_), platform::DirectoryStatus::kMade);
  std::ofstream(out_ + "/G7") << "a file where a directory goes";
  WriteAhead ahead(settings_, list, false, list.count, 4);
  for (int i = 0; i < list.count; ++i) {
    // The directory cannot be made, so it never becomes known to a helper and entries 70 to 79 all
    // end the same way. They are still kept, because keep is what moves the helpers' limit on.
    EXPECT_EQ(ahead.take(i).outcome, i / 10 == 7 ? Outcome::kLeft : Outcome::kWritten) << i;
    ahead.keep(i);
  }
}

// With "o" a directory made ahead must never stand where an earlier
// entry's ".stm" file goes: one that would get a name the system may read
// as a ".stm" file's is left to the ordered visit; one that stood there
// before the run is only used.
struct StoredObjectNameCase {
  const char* group;  // of entry 40; the others are in "G"
  bool stm;           // "o"
  bool madeBefore;    // the group's directory stands before the run
  Outcome outcome;
};

std::string describe(const StoredObjectNameCase& c) {
  return std::string(c.group) + (c.stm ? " /do" : " /d") + (c.madeBefore ? ", made before" : "");
}

void PrintTo(const StoredObjectNameCase& c, std::ostream* os) { *os << describe(c); }

// Every level counts, not just the last, and upper or lower case makes no difference; "stmx" is a
// different ending. Without "o" the check is skipped, and a directory that already stands passes
// it.
const StoredObjectNameCase kStoredObjectNameCases[] = {
    {"Early.qef.stm", true, false, Outcome::kLeft},     {"LATE.QEF.STM", true, false, Outcome::kLeft},
    {"Up;Early.qef.Stm", true, false, Outcome::kLeft},  {"Early.qef.stm;Down", true, false, Outcome::kLeft},
    {"Early.qef.stmx", true, false, Outcome::kWritten}, {"Early.qef.stm", false, false, Outcome::kWritten},
    {"Early.qef.stm", true, true, Outcome::kWritten},
};

class StoredObjectNames : public ::testing::TestWithParam<StoredObjectNameCase> {
 protected:
  static void SetUpTestSuite() { platform::pinLocalTimeZone(); }
  test::TempDir dir_;
};

TEST_P(StoredObjectNames, ADirectoryNamedLikeAStoredObjectIsLeftToTheOrderedVisit) {
  const StoredObjectNameCase& c = GetParam();
  const std::string out = dir_ / "out";
  ASSERT_EQ(platform::makeDirectory(out), platform::DirectoryStatus::kMade);
  if (c.madeBefore) {
    // Works for a group of one level; a group with ";" would need its levels made one by one.
    ASSERT_EQ(platform::makeDirectory(out + "/" + c.group), platform::DirectoryStatus::kMade);
  }
  EntryList list;
  for (int i = 0; i < 50; ++i) list.add("F" + std::to_string(i), i == 40 ? c.group : "G", "text");
  const RunSettings settings{"lib.qfl", out, "", true, c.stm};
  const FuncList& entries = list.list();
  WriteAhead ahead(settings, entries, false, entries.count, 4);
  // Entries must be taken in order, so the 40 before the one under test go first.
  for (int i = 0; i < 40; ++i) takeAndKeep(ahead, i);
  EXPECT_EQ(ahead.take(40).outcome, c.outcome);
  ahead.keep(40);
}

INSTANTIATE_TEST_SUITE_P(Groups, StoredObjectNames, ::testing::ValuesIn(kStoredObjectNameCases),
                         [](const ::testing::TestParamInfo<StoredObjectNameCase>& info) {
                           return test::caseName(describe(info.param), info.index);
                         });

struct ThreadCountCase {
  const char* setting;  // null: unset
  int processors;
  int threads;
};

std::string describe(const ThreadCountCase& c) {
  // Null is handled first, since a std::string must not be built from it.
  return (c.setting == nullptr ? std::string("unset") : "\"" + std::string(c.setting) + "\"") + " on " +
         std::to_string(c.processors) + " processors";
}

void PrintTo(const ThreadCountCase& c, std::ostream* os) { *os << describe(c); }

// A whole number from 1 to 64 is expected to win even over fewer processors, as "3" on 2 gives 3.
// Anything else falls back to the processors, at most 8: "65" on 4 gives 4, "0" on 15 gives 8.
const ThreadCountCase kThreadCountCases[] = {
    {nullptr, 15, 8}, {nullptr, 2, 2}, {nullptr, 1, 1}, {"", 15, 8},   {"1", 15, 1},  {"3", 2, 3},
    {"64", 4, 64},    {"65", 4, 4},    {"0", 15, 8},    {"-2", 15, 8}, {"4x", 15, 8}, {"x", 3, 3},
};

class WriterThreadCount : public ::testing::TestWithParam<ThreadCountCase> {};

TEST_P(WriterThreadCount, TakesAWholeNumberFromOneToSixtyFour) {
  EXPECT_EQ(writerThreadCount(GetParam().setting, GetParam().processors), GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Settings, WriterThreadCount, ::testing::ValuesIn(kThreadCountCases),
                         [](const ::testing::TestParamInfo<ThreadCountCase>& info) {
                           return test::caseName(describe(info.param), info.index);
                         });

}  // namespace
}  // namespace quill
