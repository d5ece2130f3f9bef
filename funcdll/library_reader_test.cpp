/*
 * Runs ReadAllFuncFromFile against real SQLite files that each test builds with runSql in a
 * temporary directory of its own. The first tests load libraries that must be accepted and compare
 * order, bytes, lengths and time stamps with what the SQL stored. The parameterized test at the
 * end takes its cases from kBadLibraries: each makes one unreadable file, and the load must raise
 * exactly the expected message and leave the list empty. Lists are held by ListPtr, so they are
 * freed even when an assertion ends a test early.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/failure.h"
#include "funcdll/include/funcdll.h"
#include "funcdll/test_library.h"
#include "tests/support/case_table.h"
#include "tests/support/expect_failure.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/temp_dir.h"

namespace quill::funcdll {
namespace {

using quill::test::RaisesFailure;
using quill::test::TempDir;
using testing::kLibrarySchema;
using testing::runSql;

struct ListDeleter {
  void operator()(FuncList* list) const { FreeFuncList(list); }
};
using ListPtr = std::unique_ptr<FuncList, ListDeleter>;

// The rows are inserted as 30, 10, 20, so neither insertion order nor its reverse would pass for
// position order.
TEST(LibraryReaderTest, LoadsEveryRowInPositionOrder) {
  TempDir dir;
  const std::string library = dir / "lib.qfl";
  runSql(library,
         std::string(kLibrarySchema) +
             "INSERT INTO functions VALUES (30, 'Third', '', NULL, 'c');"
             "INSERT INTO functions VALUES (10, 'First', 'Tools;Math', '2024-01-01 12:00:00', 'a');"
             "INSERT INTO functions VALUES (20, 'Second', 'Tools', '2024-01-02T06:00:00.250', 'b');");
  ListPtr list(NewFuncList());
  ASSERT_EQ(list->count, 0);
  EXPECT_EQ(ReadAllFuncFromFile(list.get(), library.c_str()), 1);

  ASSERT_EQ(list->count, 3);
  const FuncEntry* first = list->entries[0];
  EXPECT_STREQ(first->name, "First");
  EXPECT_STREQ(first->groupPath, "Tools;Math");
  EXPECT_STREQ(first->text, "a");
  // Time stamps count days, with the time of day as the fraction: noon adds 0.5 to 45292, the
  // value for 2024-01-01.
  EXPECT_DOUBLE_EQ(first->timeStamp, 45292.5);
  EXPECT_STREQ(list->entries[1]->name, "Second");
  // 06:00 is a quarter of a day and 250 ms is 0.25 / 86400, about 2.9e-6 days. The tolerance of
  // 1e-9 days is under 0.1 ms, so a dropped fraction of a second would still fail.
  EXPECT_NEAR(list->entries[1]->timeStamp, 45293.25 + 0.25 / 86400, 1e-9);
  EXPECT_STREQ(list->entries[2]->name, "Third");
  EXPECT_STREQ(list->entries[2]->groupPath, "");
  EXPECT_EQ(list->entries[2]->timeStamp, 0.0);
  // The position and the modified value as the file stores them.
  EXPECT_EQ(first->position, 10);
  // The text is kept beside the parsed time stamp and not normalized: this row keeps its space and
  // the next one its "T".
  EXPECT_STREQ(first->modified, "2024-01-01 12:00:00");
  EXPECT_EQ(list->entries[1]->position, 20);
  EXPECT_STREQ(list->entries[1]->modified, "2024-01-02T06:00:00.250");
  EXPECT_EQ(list->entries[2]->position, 30);
  // A NULL time stays a null pointer, while its time stamp reads 0.0.
  EXPECT_EQ(list->entries[2]->modified, nullptr);
}

TEST(LibraryReaderTest, TakesStoredBytesOfEveryStorageClass) {
  TempDir dir;
  const std::string library = dir / "lib.qfl";
  runSql(library, std::string(kLibrarySchema) +
                      // NULL texts; an empty modified text.
                      "INSERT INTO functions VALUES (1, NULL, NULL, '', NULL);"
                      // Numbers as SQLite renders them; a modified BLOB parsed from its bytes.
                      "INSERT INTO functions VALUES (2, 42, 1.5, CAST('2024-01-01 00:00:00' AS BLOB), X'');"
                      // Bytes that are no valid UTF-8, and zero bytes inside the values.
                      "INSERT INTO functions VALUES (3, X'C8A5', CAST(X'410042' AS TEXT), NULL, X'610062');"
                      // An empty name; a TEXT value with a zero byte before its end.
                      "INSERT INTO functions VALUES (4, '', 'G', NULL, CAST(X'7800790A' AS TEXT));");
  ListPtr list(NewFuncList());
  ReadAllFuncFromFile(list.get(), library.c_str());
  ASSERT_EQ(list->count, 4);

  const FuncEntry* nulls = list->entries[0];
  EXPECT_EQ(nulls->name, nullptr);
  EXPECT_EQ(nulls->groupPath, nullptr);
  EXPECT_EQ(nulls->text, nullptr);
  EXPECT_EQ(nulls->timeStamp, 0.0);

  const FuncEntry* numbers = list->entries[1];
  EXPECT_STREQ(numbers->name, "42");
  EXPECT_STREQ(numbers->groupPath, "1.5");
  ASSERT_NE(numbers->text, nullptr);  // an empty BLOB is empty text, not NULL
  EXPECT_STREQ(numbers->text, "");
  EXPECT_EQ(numbers->timeStamp, 45292.0);

  const FuncEntry* bytes = list->entries[2];
  EXPECT_STREQ(bytes->name, "\xC8\xA5");
  // Compares the three stored bytes and the terminator added after them; a string comparison would
  // stop at the inner zero byte and see only "A".
  EXPECT_EQ(std::memcmp(bytes->groupPath, "A\0B\0", 4), 0);
  EXPECT_EQ(std::memcmp(bytes->text, "a\0b\0", 4), 0);

  EXPECT_EQ(std::memcmp(list->entries[3]->text, "x\0y\n\0", 5), 0);

  // The stored lengths reach past a zero byte; NULL has none.
  EXPECT_EQ(nulls->nameLength, 0u);
  EXPECT_EQ(nulls->textLength, 0u);
  EXPECT_EQ(numbers->nameLength, 2u);
  // The length of "2024-01-01 00:00:00", taken from the BLOB's bytes.
  EXPECT_EQ(numbers->modifiedLength, 19u);
  EXPECT_EQ(bytes->groupPathLength, 3u);
  EXPECT_EQ(bytes->textLength, 3u);
  EXPECT_EQ(list->entries[3]->textLength, 4u);
  // An empty value has length 0 just as NULL does, so only the pointer tells the two apart.
  EXPECT_EQ(list->entries[3]->nameLength, 0u);
}

// SQLite gives ":memory:" and, where URI names are enabled, "file:" a meaning of their own. Both
// must reach the files of those names on disk: an in-memory database would have no table, and no
// plain "lib.qfl" exists here.
TEST(LibraryReaderTest, OpensARelativeNameThatLooksLikeAUri) {
  TempDir dir;
  runSql(dir / "file:lib.qfl",
         std::string(kLibrarySchema) + "INSERT INTO functions VALUES (1, 'F', '', NULL, 's');");
  runSql(dir / ":memory:",
         std::string(kLibrarySchema) + "INSERT INTO functions VALUES (1, 'M', '', NULL, 's');");
  const auto previous = std::filesystem::current_path();
  // The names are special only when passed bare, without a directory before them, so the test has
  // to run from inside the directory.
  std::filesystem::current_path(dir.path());
  ListPtr uriList(NewFuncList());
  ListPtr memoryList(NewFuncList());
  ReadAllFuncFromFile(uriList.get(), "file:lib.qfl");
  ReadAllFuncFromFile(memoryList.get(), ":memory:");
  // Restored before the assertions, since a failing ASSERT returns at once and would leave later
  // tests in the temporary directory.
  std::filesystem::current_path(previous);
  ASSERT_EQ(uriList->count, 1);
  EXPECT_STREQ(uriList->entries[0]->name, "F");
  ASSERT_EQ(memoryList->count, 1);
  EXPECT_STREQ(memoryList->entries[0]->name, "M");
}

// One file that must be refused. make receives a path where nothing exists yet, and message must
// contain a "%", of which only the first is replaced.
struct BadLibrary {
  const char* what;
  std::function<void(const std::string& path)> make;
  std::string message;  // "%" stands for the library's path
};

// The cases follow the reader's steps: opening, header values, table, columns, then rows. An empty
// file gets as far as the table check because SQLite takes zero bytes for an empty database.
const BadLibrary kBadLibraries[] = {
    {"missing file", [](const std::string&) {},
     "Cannot open function library \"%\": " + quill::test::fileNotFoundText()},
    {"directory", [](const std::string& path) { std::filesystem::create_directory(path); },
     "Cannot open function library \"%\": " + quill::test::directoryAsLibraryText()},
    {"text file", [](const std::string& path) { testing::writeFile(path, std::string(600, 'x')); },
     "\"%\" is not a function library: file is not a database"},
    {"empty file", [](const std::string& path) { testing::writeFile(path, ""); },
     "\"%\" is not a function library: it has no table \"functions\""},
    {"foreign application_id",
     [](const std::string& path) {
       // Run after the schema, so it overrides any id set there. Only 0 and the library's own id
       // are accepted.
       runSql(path, std::string(kLibrarySchema) + "PRAGMA application_id = 7;");
     },
     "\"%\" is not a function library: its application_id is 7"},
    {"newer user_version",
     [](const std::string& path) { runSql(path, std::string(kLibrarySchema) + "PRAGMA user_version = 2;"); },
     "Function library \"%\" was made by a newer version: its user_version is 2"},
    {"no table",
     [](const std::string& path) {
       // This id passes the header check, so the load fails at the table instead.
       runSql(path, "PRAGMA application_id = 1363561521; CREATE TABLE other (x);");
     },
     "\"%\" is not a function library: it has no table \"functions\""},
    {"missing column",
     [](const std::string& path) {
       // No application_id is set here, and 0 is accepted. The additional column is ignored and
       // does not make up for the absent one.
       runSql(path,
              "CREATE TABLE functions (position INTEGER PRIMARY KEY, name, group_path, source, extra);");
     },
     "\"%\" is not a function library: its table \"functions\" has no column \"modified\""},
    {"impossible date",
     [](const std::string& path) {
       // 2024 is a leap year and 2023 is not, so the first row parses and the failure must name
       // position 2, after one row has already been read.
       runSql(path, std::string(kLibrarySchema) +
                        "INSERT INTO functions VALUES (1, 'A', '', '2024-02-29 10:00:00', 'a');"
                        "INSERT INTO functions VALUES (2, 'B', '', '2023-02-29 10:00:00', 'b');");
     },
     "Function library \"%\" holds a malformed modified value at position 2: \"2023-02-29 10:00:00\""},
    {"number as modified",
     [](const std::string& path) {
       // 45292.5 is the very time stamp that noon on 2024-01-01 yields, yet it is refused as a
       // stored value.
       runSql(path, std::string(kLibrarySchema) + "INSERT INTO functions VALUES (5, 'A', '', 45292.5, 'a');");
     },
     "Function library \"%\" holds a malformed modified value at position 5: \"45292.5\""},
    {"control bytes in modified",
     [](const std::string& path) {
       // The bytes are "2" and a tab; bytes below 0x20 are shown as "?" in the message.
       runSql(path, std::string(kLibrarySchema) + "INSERT INTO functions VALUES (1, 'A', '', X'3209', 'a');");
     },
     "Function library \"%\" holds a malformed modified value at position 1: \"2?\""},
};

QUILL_PRINTS_AS_ITS_WHAT(BadLibrary)

class UnreadableLibrary : public ::testing::TestWithParam<BadLibrary> {};

TEST_P(UnreadableLibrary, IsRefusedAndLeavesTheListEmpty) {
  const BadLibrary& bad = GetParam();
  TempDir dir;
  const std::string good = dir / "good.qfl";
  runSql(good, std::string(kLibrarySchema) + "INSERT INTO functions VALUES (1, 'A', '', NULL, 'a');");
  const std::string library = dir / "lib.qfl";
  bad.make(library);
  std::string expected = bad.message;
  expected.replace(expected.find('%'), 1, library);

  ListPtr list(NewFuncList());
  // Without these entries a count of 0 afterwards would not show that the list is cleared.
  ReadAllFuncFromFile(list.get(), good.c_str());  // a list that held entries before the failed load
  EXPECT_THAT([&] { ReadAllFuncFromFile(list.get(), library.c_str()); },
              RaisesFailure(kLibraryFileError, expected));
  // Rows read before the failure, as in the impossible date case, stay in the builder and never
  // reach the list.
  EXPECT_EQ(list->count, 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, UnreadableLibrary, ::testing::ValuesIn(kBadLibraries),
                         quill::test::CaseName());

}  // namespace
}  // namespace quill::funcdll
