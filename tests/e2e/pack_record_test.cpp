// quillpack over a tree that holds the record `quill sync` keeps: every
// file whose bytes the record holds gets its row back exactly, an edited
// one keeps its place, name and group path, new ones come after the rest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/sha256.h"
#include "tests/e2e/library_rows.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 2024-05-06 07:08:10 UTC, the base environment's zone.
constexpr time_t kFileDate = 1714979290;
const char* const kFileDateText = "2024-05-06 07:08:10";

struct RecordedFile {
  std::string path;
  std::string bytes;
  std::string line;  // the rest of the record line after the digest
};

// Writes the files (with today's dates, as a clone gives them) and the
// record that holds them.
void writeTreeAndRecord(const TempDir& work, const std::vector<RecordedFile>& files) {
  std::string record = "quill-sync 1\n";
  for (const RecordedFile& file : files) {
    const std::string path = work / ("tree/" + file.path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFileBytes(path, file.bytes);
    record += file.path + "\t" + sha256Hex(file.bytes) + "\t" + file.line + "\n";
  }
  writeFileBytes(work / "tree/.quill-sync", record);
}

const std::vector<RecordedFile> kRecorded = {
    {"Calc.qef", "calc", "7\t2021-03-04 09:15:51.125\t\tCalc"},
    {"Tools/A.qef", "a\r\n", "30\t1601-01-01T00:00:00\tTools\tA"},
    {"Tools/B.qef", "", "31\t\\N\t\\N\t\\N"},
    {"Tools/Back/slash.qef", "b", "2\t2099-12-31 23:59:59.999999999\tTools;;\tBack\\\\slash"},
    {"X.qef", "x", "100\t\tG\xef\xbc\x9aH\tX"},
};

TEST(PackWithRecord, GivesEveryUneditedFileItsRecordedRowWhateverItsDateOrPath) {
  TempDir work;
  writeTreeAndRecord(work, kRecorded);
  const RunResult pack = runQuillpack({work / "lib.qfl", work / "tree"});
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  EXPECT_THAT(pack.out, ::testing::Not(HasSubstr(".quill-sync")));
  EXPECT_THAT(readLibraryRows(work / "lib.qfl"),
              ElementsAre(LibraryRow{2, "Back\\slash", "Tools;;", "2099-12-31 23:59:59.999999999", "b"},
                          LibraryRow{7, "Calc", "", "2021-03-04 09:15:51.125", "calc"},
                          LibraryRow{30, "A", "Tools", "1601-01-01T00:00:00", "a\r\n"},
                          LibraryRow{31, std::nullopt, std::nullopt, std::nullopt, ""},
                          LibraryRow{100, "X", "G\xef\xbc\x9aH", "", "x"}));
}

TEST(PackWithRecord, EditedFilesKeepTheirPlaceNewOnesFollowInPathOrder) {
  TempDir work;
  writeTreeAndRecord(work, kRecorded);
  writeFileBytes(work / "tree/Calc.qef", "calc, edited");
  setFileMtime(work / "tree/Calc.qef", kFileDate);
  std::filesystem::remove(work / "tree/Tools/A.qef");
  for (const char* added : {"tree/Tools/New.qef", "tree/Added.qef"}) {
    writeFileBytes(work / added, added);
    setFileMtime(work / added, kFileDate);
  }
  const RunResult pack = runQuillpack({work / "lib.qfl", work / "tree"});
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  EXPECT_THAT(readLibraryRows(work / "lib.qfl"),
              ElementsAre(LibraryRow{2, "Back\\slash", "Tools;;", "2099-12-31 23:59:59.999999999", "b"},
                          LibraryRow{7, "Calc", "", kFileDateText, "calc, edited"},
                          LibraryRow{31, std::nullopt, std::nullopt, std::nullopt, ""},
                          LibraryRow{100, "X", "G\xef\xbc\x9aH", "", "x"},
                          LibraryRow{101, "Added", "", kFileDateText, "tree/Added.qef"},
                          LibraryRow{102, "New", "Tools", kFileDateText, "tree/Tools/New.qef"}));
}

TEST(PackWithRecord, AMalformedRecordLeavesNoLibrary) {
  TempDir work;
  writeTreeAndRecord(work, kRecorded);
  writeFileBytes(work / "tree/.quill-sync", readFileBytes(work / "tree/.quill-sync") + "<<<<<<< HEAD\n");
  writeFileBytes(work / "lib.qfl", "old");
  const RunResult pack = runQuillpack({work / "lib.qfl", work / "tree"});
  EXPECT_EQ(pack.exitStatus, 1) << pack.describe();
  EXPECT_EQ(pack.out, "");
  // SourceDir as it was given, then the record's name after the separator.
  EXPECT_EQ(pack.err, withLineBreaks("Malformed sync record \"" + (work / "tree") + pathSeparator() +
                                     ".quill-sync\" at line 7: not six fields separated by tabs\n"));
  EXPECT_EQ(readFileBytes(work / "lib.qfl"), "old");
}

}  // namespace
}  // namespace quill::e2e
