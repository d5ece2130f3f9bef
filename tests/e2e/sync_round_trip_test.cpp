// library -> quill sync -> a copy of the tree with new dates (as a clone
// makes it) -> quillpack gives every row back exactly; an edited, an added
// and a removed file change only their own rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/library_file.h"
#include "tests/e2e/library_rows.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/sync_tree.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

// Checks that a library survives the way through quill sync, a copied tree and quillpack. Each
// case writes its rows, syncs them to work/tree, copies that to work/clone with one new date on
// every file, and packs the clone into back.qfl, whose rows have to equal the original ones. The
// clone is then edited and packed again, and the expected rows are worked out from the original
// rows and the untouched tree. The steps share one temporary directory and have to run in that
// order.
constexpr time_t kCloneDate = 1700000000;  // 2023-11-14 22:13:20 UTC
const char* const kCloneDateText = "2023-11-14 22:13:20";

// Builds one row with a chosen position. Name, group and date are cells, so they can be null; the
// source is always text.
FunctionRow at(int64_t position, Cell name, Cell group, Cell modified, std::string source) {
  FunctionRow row;
  row.position = position;
  row.name = std::move(name);
  row.groupPath = std::move(group);
  row.modified = std::move(modified);
  row.source = text(std::move(source));
  return row;
}

// One library to send round. A case with "only" set is meant for that system alone, as with
// control characters in file names.
struct RoundTripCase {
  std::string what;
  std::vector<FunctionRow> rows;
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(RoundTripCase)

const RoundTripCase kRoundTripCases[] = {
    {"positions with gaps",
     {at(5, text("A"), text(""), text("2021-03-04 09:15:50"), "a"),
      at(17, text("B"), text("G"), text("2021-03-04 09:15:52"), "b"),
      at(1000, text("C"), text("G;H"), text("2021-03-04 09:15:54"), "c")}},
    {"fractions and odd seconds",
     {at(1, text("A"), text(""), text("2021-03-04 09:15:51.123"), "a"),
      at(2, text("B"), text(""), text("2021-03-04T09:15:51.999999999"), "b"),
      at(3, text("C"), text(""), text("2021-03-04 09:15:59.5"), "c")}},
    {"dates no file date holds",
     {at(1, text("Early"), text(""), text("1601-01-01 00:00:00"), "e"),
      at(2, text("Late"), text(""), text("2200-06-01 12:00:00"), "l"),
      at(3, text("None"), text(""), null(), "n"), at(4, text("Empty"), text(""), text(""), "")}},
    {"look-alikes and reserved characters in groups",
     {at(1, text("A"), text("Q:1"), text("2021-03-04 09:15:50"), "a"),
      at(2, text("B"),
         text("Q\xef\xbc\x9a"
              "2"),
         text("2021-03-04 09:15:50"), "b"),
      at(3, text("C"), text("R*?"), text("2021-03-04 09:15:50"), "c")}},
    {"empty groups and names with a backslash",
     {at(1, text("A"), text("Tools;;Math"), text("2021-03-04 09:15:50"), "a"),
      at(2, text("B"), text(";Lead"), text("2021-03-04 09:15:50"), "b"),
      at(3, text("C"), text("Trail;"), text("2021-03-04 09:15:50"), "c"),
      at(4, text("Back\\slash"), text("G"), text("2021-03-04 09:15:50"), "s"),
      at(5, null(), null(), text("2021-03-04 09:15:50"), "nameless")}},
    {"texts with every kind of line and byte",
     {at(1, text("A"), text(""), text("2021-03-04 09:15:50"), "line\r\nline\n\ttab \xff\xfe"),
      at(2, text("B\tTab"), text("G\nNL"), text("2021-03-04 09:15:50"), "b")},
     OnlyOn{System::kLinux, "control characters in file names"}},
};

class SyncRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  // Some groups hold look-alike characters, so the whole suite is skipped with the stated reason
  // where the code page for them is unavailable.
  void SetUp() override {
    if (!lookAlikeCodePage().unavailable.empty()) GTEST_SKIP() << lookAlikeCodePage().unavailable;
  }

  // Both sync and pack run with this environment, so they read and write names under the same code
  // page.
  RunOptions options() const { return {.env = lookAlikeCodePage().env}; }

  // Syncs the library into work/tree and copies that to work/clone, every
  // file dated anew.
  void syncAndClone(const std::string& library) {
    RunResult sync = runQuill({"sync", library, work_ / "tree"}, options());
    ASSERT_EQ(sync.exitStatus, 0) << sync.describe();
    // The copy takes the sync record along with the sources, and the loop below dates them all the
    // same.
    std::filesystem::copy(work_ / "tree", work_ / "clone", std::filesystem::copy_options::recursive);
    for (const auto& [path, bytes] : treeFiles(work_ / "clone"))
      setFileMtime(work_ / ("clone/" + path), kCloneDate);
  }

  std::vector<LibraryRow> pack() {
    // EXPECT is used because ASSERT cannot leave a function that returns a value; the rows are
    // read even after a failure.
    RunResult pack = runQuillpack({work_ / "back.qfl", work_ / "clone"}, options());
    EXPECT_EQ(pack.exitStatus, 0) << pack.describe();
    return readLibraryRows(work_ / "back.qfl");
  }

  TempDir work_;
};

TEST_P(SyncRoundTrip, GivesBackEveryRowAndOnlyTheChangedOnesDiffer) {
  QUILL_ONLY_ON(GetParam().only);
  writeLibrary(work_ / "lib.qfl", GetParam().rows);
  // The expected rows are read back from the library, so both sides of the comparison come from
  // the same reader.
  const std::vector<LibraryRow> original = readLibraryRows(work_ / "lib.qfl");
  // An ASSERT inside the helper ends just the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(syncAndClone(work_ / "lib.qfl"));
  // No text has changed yet, so the original dates have to return although every file now has the
  // clone's date.
  EXPECT_THAT(pack(), ElementsAreArray(original));

  // One file edited, one added, one removed.
  std::map<std::string, std::string> files = treeFiles(work_ / "clone");
  // This takes the record out of the map, not off the disk, so that it is not picked as the file
  // to edit or remove.
  files.erase(".quill-sync");
  // With two files or more, the first and the last are different ones.
  ASSERT_GE(files.size(), 2u);
  const std::string edited = files.begin()->first;
  const std::string removed = files.rbegin()->first;
  writeFileBytes(work_ / ("clone/" + edited), "edited");
  // Writing gave the file the current time; the fixed date makes the expected "modified" text
  // known.
  setFileMtime(work_ / ("clone/" + edited), kCloneDate);
  std::filesystem::remove(work_ / ("clone/" + removed));
  writeFileBytes(work_ / "clone/zz Added.qef", "added");
  setFileMtime(work_ / "clone/zz Added.qef", kCloneDate);

  std::vector<LibraryRow> expected;
  int64_t highest = 0;
  // The maximum includes the row about to be removed. With positions 5, 17 and 1000 the added row
  // gets 1001, even if row 1000 is the one that goes.
  for (const LibraryRow& row : original) highest = std::max(highest, row.position);
  const std::vector<LibraryRow> back = pack();
  for (LibraryRow row : original) {
    // The rows are told apart by their text in this table: each is unique.
    const std::string editedText = readFileBytes(work_ / ("tree/" + edited));
    // Both texts come from work/tree, since the clone no longer has them.
    const std::string removedText = readFileBytes(work_ / ("tree/" + removed));
    if (row.source == removedText) continue;
    // An edited file changes its row's source and date; position, name and group stay as they
    // were.
    if (row.source == editedText) {
      row.source = "edited";
      row.modified = kCloneDateText;
    }
    expected.push_back(row);
  }
  // The new file lies at the root of the clone, so its group is empty, and its row comes last.
  expected.push_back({highest + 1, "zz Added", "", kCloneDateText, "added"});
  EXPECT_THAT(back, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Sync, SyncRoundTrip, ::testing::ValuesIn(kRoundTripCases), test::CaseName());

}  // namespace
}  // namespace quill::e2e
