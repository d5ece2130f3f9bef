// What a library can make the tool load is bounded by the library: its
// texts come to no more than the file's size and a fixed slack (which a
// column default, given to every row stored before the column was added,
// would otherwise multiply without end), and a value over the limit of a
// text is named by its position and that limit. Both are refused before
// anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/hostile_support.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ContainsRegex;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr long kMiB = 1L << 20;

// A library of `rows` rows stored before the columns `added` (SQL column
// definitions with their defaults) were added to its table.
void writeLibraryWithAddedColumns(const std::string& path, int rows, const std::vector<std::string>& added) {
  LibrarySchema schema;
  schema.columns = {"position", "name", "modified"};
  schema.extraSql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(rows) + ") INSERT INTO functions SELECT i, 'f' || i, NULL FROM n;";
  for (const std::string& column : added)
    schema.extraSql += "ALTER TABLE functions ADD COLUMN " + column + ";";
  writeLibrary(path, {}, schema);
}

// Runs quillsep with its address space capped where that can be done, so
// that a run that loads without bound ends for lack of memory instead of
// taking the machine's.
RunResult runCapped(const std::vector<std::string>& args, const RunOptions& options) {
  if (targetSystem() == System::kLinux && !isSanitizerBuild() && resourceLimitsUnavailable().empty()) {
    return runQuillsepWithAddressSpaceLimit(512 * kMiB, args, options).run;
  }
  return runQuillsep(args, options);
}

TEST(LibraryBounds, TextsBeyondTheFileSizeAndTheSlackAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  // 300 rows stored before a source column with a default of 1 MiB: a
  // file of a few kilobytes that reads as 300 MiB of text.
  writeLibraryWithAddedColumns(
      dir / "lib.qfl", 300,
      {"group_path TEXT DEFAULT ''", "source TEXT DEFAULT '" + std::string(kMiB, 's') + "'"});
  RunResult run = runCapped({"lib.qfl", "out"}, {.cwd = dir.path(), .timeoutSeconds = 60});
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  const std::string size = std::to_string(std::filesystem::file_size(dir / "lib.qfl"));
  EXPECT_THAT(run.err,
              HasSubstr("Function library \"lib.qfl\" holds more text than its " + size + " bytes can"));
  EXPECT_THAT(run.err, ContainsRegex(" can: by position [0-9]+ its texts come to more than"));
  EXPECT_THAT(run.err, HasSubstr("its size and the 67108864 bytes allowed beyond it"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

TEST(LibraryBounds, SmallColumnDefaultsStillLoad) {
  TempDir dir;
  // A short group and an empty source for every row; 20 000 rows of a
  // few bytes each in the file.
  writeLibraryWithAddedColumns(dir / "lib.qfl", 20000,
                               {"group_path TEXT DEFAULT 'Tools;Math'", "source TEXT DEFAULT ''"});
  RunResult run = runQuillsep({"lib.qfl", "out", "^f1$", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, extracted("out/Tools/Math/f1.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Tools/Math/f1.qef"), "");
}

// SQLite's variable-length integer, big-endian, seven bits a byte.
std::string varint(uint64_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  for (value >>= 7; value != 0; value >>= 7) bytes.insert(0, 1, static_cast<char>((value & 0x7F) | 0x80));
  return bytes;
}
uint64_t readVarint(const std::string& bytes, size_t& at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return value;
  }
  return (value << 8) | static_cast<unsigned char>(bytes[at++]);
}
unsigned readBigEndian16(const std::string& bytes, size_t at) {
  return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}
void writeBigEndian16(std::string& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// A library whose one row (position 7, name "F") claims a source text of
// about 1.5 GB: the row's cell is rewritten to declare that length, with
// the part stored in the page, and so the page the rest would continue
// on, kept as they were. Made so, a file of three pages holds what only a
// SQLite built with a larger limit could have written.
void writeLibraryClaimingAHugeText(const std::string& path) {
  LibrarySchema schema;
  schema.extraSql = "PRAGMA page_size = 4096;";
  FunctionRow row = function("F", std::string(5000, 'x'), "", "");
  row.position = 7;
  writeLibrary(path, {row}, schema);
  std::string file = readFileBytes(path);
  constexpr size_t kPage = 4096;
  const size_t page = kPage;  // page 2, the table's root and only leaf
  ASSERT_EQ(file[page], 13) << "a table leaf";
  ASSERT_EQ(readBigEndian16(file, page + 3), 1u) << "one cell";
  const unsigned cellOffset = readBigEndian16(file, page + 8);
  size_t at = page + cellOffset;
  const uint64_t payload = readVarint(file, at);
  const uint64_t rowid = readVarint(file, at);
  // The part of the payload kept in the page, by SQLite's rule for a
  // table leaf; a payload longer by a multiple of (page - 4) keeps it.
  const uint64_t minLocal = (kPage - 12) * 32 / 255 - 23;
  const uint64_t local = minLocal + (payload - minLocal) % (kPage - 4);
  ASSERT_LE(local, kPage - 35);
  const std::string stored = file.substr(at, local);
  const std::string overflowPage = file.substr(at + local, 4);
  size_t headerAt = 0;
  const uint64_t headerSize = readVarint(stored, headerAt);
  ASSERT_EQ(stored.substr(1, headerSize - 1), std::string("\x00\x0F\x0D\x0D", 4) + varint(2 * 5000 + 13));
  const uint64_t claimed = payload + (1'500'000'000 - payload) / (kPage - 4) * (kPage - 4);
  // The header: its size, NULL for the position (the row id), "F", two
  // empty texts and the source's five-byte type: ten bytes, then the data.
  const std::string header = std::string("\x0A\x00\x0F\x0D\x0D", 5) + varint(2 * (claimed - 11) + 13);
  ASSERT_EQ(header.size(), 10u);
  const std::string cell =
      varint(claimed) + varint(rowid) + (header + stored.substr(headerSize)).substr(0, local) + overflowPage;
  const size_t oldCellSize = at + local + 4 - (page + cellOffset);
  const unsigned newOffset = static_cast<unsigned>(cellOffset + oldCellSize - cell.size());
  file.replace(page + newOffset, cell.size(), cell);
  writeBigEndian16(file, page + 5, newOffset);  // where the cell content begins
  writeBigEndian16(file, page + 8, newOffset);  // the one cell pointer
  writeFileBytes(path, file);
}

TEST(LibraryBounds, TextOverTheLimitIsNamedByItsPositionAndTheLimit) {
  TempDir dir;
  writeLibraryClaimingAHugeText(dir / "lib.qfl");
  if (HasFatalFailure()) return;
  RunResult run = runCapped({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(afterReportHead(run.err),
            reportRest("Function library \"lib.qfl\" holds a value at position 7 longer "
                       "than a text may be, 1000000000 bytes"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

}  // namespace
}  // namespace quill::e2e
