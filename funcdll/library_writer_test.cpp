/*
 * Drives the library writer against real files in a temporary directory and checks the outcome
 * three ways: by listing the directory, by querying the written file with SQLite directly, and by
 * loading it through the reader. Each test creates a writer, adds functions, and then commits,
 * drops the writer or provokes a failure. Until the commit the target keeps its old content and
 * the pending library occupies a second directory entry, which must be gone afterwards. Unique
 * pointers free the writers and lists, also when an ASSERT leaves a test early.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "funcdll/include/funcdll.h"
#include "funcdll/test_library.h"
#include "tests/support/expect_failure.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/temp_dir.h"

namespace quill::funcdll {
namespace {

using quill::test::RaisesFailure;
using quill::test::TempDir;

// Freeing a writer that was not committed also discards its pending file, so a test that ends
// early leaves the target as it was.
struct WriterDeleter {
  void operator()(FuncLibraryWriter* writer) const { FreeFuncLibrary(writer); }
};
using WriterPtr = std::unique_ptr<FuncLibraryWriter, WriterDeleter>;

struct ListDeleter {
  void operator()(FuncList* list) const { FreeFuncList(list); }
};
using ListPtr = std::unique_ptr<FuncList, ListDeleter>;

ListPtr load(const std::string& path) {
  // The list has its owner before it is filled, so an exception from the read still frees it.
  ListPtr list(NewFuncList());
  ReadAllFuncFromFile(list.get(), path.c_str());
  return list;
}

// One SQL value of the written file, as text.
std::string queryText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      // SQL NULL becomes the word NULL, which keeps it apart from an empty text; an empty result
      // also stands for a failed open, a failed query or no row. The text belongs to the statement
      // and has to be copied before the finalize below.
      result = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(statement);
  }
  // SQLite can hand out a handle even when the open fails, so the close stands outside the success
  // branch. The statement must be finalized first, or the close would be refused as busy.
  sqlite3_close(db);
  return result;
}

TEST(LibraryWriterTest, WritesALibraryThatReadsBackTheSame) {
  TempDir dir;
  const std::string path = dir / "lib.qfl";
  // The target exists beforehand, so the commit has to replace a file and not merely create one.
  testing::writeFile(path, "an older file");
  {
    WriterPtr writer(CreateFuncLibrary(path.c_str()));
    // The zero byte in the middle shows that the given length counts and not a terminator: sizeof
    // is 15, so 14 bytes are passed.
    const char source[] = "x = 1\r\n\0tail\xC8\xA5";
    AddFuncToLibrary(writer.get(), "Calc", "Tools;Math", "2024-01-01 12:00:00.5", source, sizeof source - 1);
    AddFuncToLibrary(writer.get(), nullptr, nullptr, nullptr, nullptr, 0);
    AddFuncToLibrary(writer.get(), "Empty", "", "", "", 0);
    EXPECT_EQ(dir.entries().size(), 2u);  // nothing replaced before the commit
    CommitFuncLibrary(writer.get());
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"lib.qfl"});
  EXPECT_EQ(queryText(path, "PRAGMA application_id"), "1363561521");
  EXPECT_EQ(queryText(path, "PRAGMA user_version"), "1");
  // A null source is stored as SQL NULL and an empty one as text, so the two stay distinct in the
  // file and when read back.
  EXPECT_EQ(queryText(path, "SELECT group_concat(position || typeof(source), ',') FROM functions"),
            "1text,2null,3text");

  const ListPtr list = load(path);
  ASSERT_EQ(list->count, 3);
  const FuncEntry* calc = list->entries[0];
  EXPECT_STREQ(calc->name, "Calc");
  EXPECT_STREQ(calc->groupPath, "Tools;Math");
  // Noon is half a day after 45292, the serial of 2024-01-01, and the fraction adds half a second
  // of the day's 86400.
  EXPECT_NEAR(calc->timeStamp, 45292.5 + 0.5 / 86400, 1e-9);
  // Compares 15 bytes, the 14 of the source and the terminator that the reader puts behind them; a
  // string comparison would stop at the inner zero.
  EXPECT_EQ(std::memcmp(calc->text, "x = 1\r\n\0tail\xC8\xA5\0", 15), 0);
  EXPECT_EQ(list->entries[1]->name, nullptr);
  EXPECT_EQ(list->entries[1]->groupPath, nullptr);
  EXPECT_EQ(list->entries[1]->text, nullptr);
  EXPECT_EQ(list->entries[1]->timeStamp, 0.0);
  EXPECT_STREQ(list->entries[2]->text, "");
  EXPECT_EQ(list->entries[2]->timeStamp, 0.0);
}

TEST(LibraryWriterTest, StoresGivenPositionsAndModifiedValuesExactly) {
  TempDir dir;
  const std::string path = dir / "lib.qfl";
  {
    WriterPtr writer(CreateFuncLibrary(path.c_str()));
    AddFuncToLibraryAt(writer.get(), 40, "Late", "", "2024-01-01T12:00:00.123456789", "l", 1);
    AddFuncToLibraryAt(writer.get(), 7, "Early", "G", "", "e", 1);
    // Without a position a function goes one past the highest so far: 41 after 40, although 7 was
    // given last.
    AddFuncToLibrary(writer.get(), "Next", "", nullptr, "n", 1);
    // A taken position refuses just this function; the writer goes on accepting others and can
    // still commit.
    EXPECT_THAT([&] { AddFuncToLibraryAt(writer.get(), 7, "Twice", "", nullptr, "t", 1); },
                RaisesFailure(kLibraryFileError, "Cannot add function \"Twice\" to function library \"" +
                                                     path + "\": its position is taken"));
    // The highest position is valid, but nothing can follow it, so the next add without a position
    // fails instead of wrapping round.
    AddFuncToLibraryAt(writer.get(), INT64_MAX, "Last", "", nullptr, "z", 1);
    EXPECT_THAT([&] { AddFuncToLibrary(writer.get(), "After", "", nullptr, "a", 1); },
                RaisesFailure(kLibraryFileError, ::testing::EndsWith(": its position is taken")));
    CommitFuncLibrary(writer.get());
  }
  // The inner query sorts by position, because the functions were added out of order. Quoting
  // shows '' and NULL as different values, and all nine fraction digits survive as text.
  EXPECT_EQ(queryText(path,
                      "SELECT group_concat(position || ':' || quote(modified), ',') FROM "
                      "(SELECT * FROM functions ORDER BY position)"),
            "7:'',40:'2024-01-01T12:00:00.123456789',41:NULL,9223372036854775807:NULL");

  const ListPtr list = load(path);
  ASSERT_EQ(list->count, 4);
  EXPECT_EQ(list->entries[0]->position, 7);
  EXPECT_STREQ(list->entries[0]->modified, "");
  EXPECT_EQ(list->entries[1]->position, 40);
  EXPECT_STREQ(list->entries[1]->modified, "2024-01-01T12:00:00.123456789");
  EXPECT_EQ(list->entries[2]->position, 41);
  EXPECT_EQ(list->entries[2]->modified, nullptr);
  EXPECT_EQ(list->entries[3]->position, INT64_MAX);
}

TEST(LibraryWriterTest, AnUncommittedLibraryLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir / "lib.qfl";
  testing::writeFile(path, "kept");
  WriterPtr writer(CreateFuncLibrary(path.c_str()));
  AddFuncToLibrary(writer.get(), "A", "", nullptr, "a", 1);
  // Dropping the writer without a commit is the step under test; the directory is checked only
  // after it.
  writer.reset();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"lib.qfl"});
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
}

TEST(LibraryWriterTest, AMalformedTimeRefusesOnlyThatFunction) {
  TempDir dir;
  const std::string path = dir / "lib.qfl";
  WriterPtr writer(CreateFuncLibrary(path.c_str()));
  EXPECT_THAT([&] { AddFuncToLibrary(writer.get(), "A", "", "2023-02-29 00:00:00", "a", 1); },
              RaisesFailure(kLibraryFileError, "Cannot add function \"A\" to function library \"" + path +
                                                   "\": malformed modified value \"2023-02-29 00:00:00\""));
  // The same writer still works after the refusal, and the committed library holds B alone.
  AddFuncToLibrary(writer.get(), "B", "", "2024-02-29 00:00:00", "b", 1);
  CommitFuncLibrary(writer.get());
  const ListPtr list = load(path);
  ASSERT_EQ(list->count, 1);
  EXPECT_STREQ(list->entries[0]->name, "B");
}

TEST(LibraryWriterTest, FailuresLeaveNoFileBehind) {
  TempDir dir;
  const std::string missingDir = dir / "missing/lib.qfl";
  EXPECT_THAT([&] { CreateFuncLibrary(missingDir.c_str()); },
              RaisesFailure(kLibraryFileError, "Cannot create function library \"" + missingDir +
                                                   "\": " + quill::test::pathNotFoundText()));

  // The rename fails when a directory stands at the target path.
  const std::string blocked = dir / "blocked.qfl";
  std::filesystem::create_directory(blocked);
  testing::writeFile(blocked + "/inside", "x");
  // Creation succeeds although a directory has the target's name, since the target is not replaced
  // before the commit.
  WriterPtr writer(CreateFuncLibrary(blocked.c_str()));
  AddFuncToLibrary(writer.get(), "A", "", nullptr, "a", 1);
  EXPECT_THAT([&] { CommitFuncLibrary(writer.get()); },
              RaisesFailure(kLibraryFileError,
                            ::testing::StartsWith("Cannot replace function library \"" + blocked + "\": ")));
  // The writer is still alive here, so the failed commit itself has removed the pending file.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"blocked.qfl"});
  EXPECT_THAT([&] { AddFuncToLibrary(writer.get(), "B", "", nullptr, "b", 1); },
              RaisesFailure(kLibraryFileError, "Cannot add a function to function library \"" + blocked +
                                                   "\": it was abandoned after an earlier failure"));
}

}  // namespace
}  // namespace quill::funcdll
