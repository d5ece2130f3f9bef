// Library files that cannot be loaded end the run with status 1 and the
// last-resort report, with nothing extracted; the variations that a
// library may show are accepted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

// Rows that load without complaint, so that a case built on them is refused for the one fault it
// adds and for nothing else.
std::vector<FunctionRow> goodRows() { return {function("Calc", "c", "G"), function("Sum", "s")}; }

// Takes the name out of the default column list by value. A name that is not in the list would
// leave the schema whole, and the case would then write a library that loads.
LibrarySchema withoutColumn(const std::string& column) {
  LibrarySchema schema;
  std::erase(schema.columns, column);
  return schema;
}

// The bad row goes in third but carries position 7, so a report that counted rows instead of
// reading the position column would not match the expected text.
std::vector<FunctionRow> withBadStamp(Cell modified) {
  std::vector<FunctionRow> rows = goodRows();
  FunctionRow bad = function("Bad", "b");
  bad.modified = std::move(modified);
  bad.position = 7;
  rows.push_back(bad);
  return rows;
}

struct BrokenCase {
  // Also the source of the test's name. GoogleTest wants the names within a suite to be distinct,
  // so no two cases may share this text.
  std::string what;
  // Called by the test body with the full path of "broken.qfl" in a fresh directory. The tool
  // itself gets the bare name, which is why the messages quote it without a directory.
  std::function<void(const std::string& path)> make;
  std::string message;  // as reported, before the closing "."
};
QUILL_PRINTS_AS_ITS_WHAT(BrokenCase)

const std::string kNotALibrary = "\"broken.qfl\" is not a function library: ";

// A table of cases, each a few lines, not one long piece of logic.
// NOLINTNEXTLINE(readability-function-size)
std::vector<BrokenCase> brokenCases() {
  std::vector<BrokenCase> cases = {
      {"missing file", [](const std::string&) {},
       "Cannot open function library \"broken.qfl\": " + systemErrorText(SystemError::kFileNotFound)},
      {"a directory in place of the file",
       [](const std::string& path) { std::filesystem::create_directory(path); },
       "Cannot open function library \"broken.qfl\": " + directoryAsLibraryText()},
      {"not a database",
       [](const std::string& path) {
         // SQLite recognises its files by their opening bytes, and this text lacks them, so the
         // message ends in SQLite's own error text. The empty file of the next case is a valid
         // empty database to SQLite and gets as far as the search for the table.
         writeFileBytes(path, "This is a text file that only carries the name of a library.\n");
       },
       kNotALibrary + "file is not a database"},
      {"an empty file (a database without the table)",
       [](const std::string& path) { writeFileBytes(path, ""); },
       kNotALibrary + "it has no table \"functions\""},
      {"foreign application id",
       [](const std::string& path) {
         // Only the id differs from a good library. 42 is refused, while 0 is accepted (see
         // acceptedCases).
         LibrarySchema schema;
         schema.applicationId = 42;
         writeLibrary(path, goodRows(), schema);
       },
       kNotALibrary + "its application_id is 42"},
      {"made by a newer version",
       [](const std::string& path) {
         LibrarySchema schema;
         schema.userVersion = 2;
         writeLibrary(path, goodRows(), schema);
       },
       "Function library \"broken.qfl\" was made by a newer version: its user_version is 2"},
      {"no functions table",
       [](const std::string& path) {
         // The other table makes this a real database with content, unlike the empty file above.
         // The row list has to be empty, since there is no functions table to take rows.
         LibrarySchema schema;
         schema.withTable = false;
         schema.extraSql = "CREATE TABLE other (name TEXT)";
         writeLibrary(path, {}, schema);
       },
       kNotALibrary + "it has no table \"functions\""},
  };
  // One case per required column. The lambda copies only the pointer, which stays good because it
  // points to a string literal.
  for (const char* column : {"position", "name", "group_path", "modified", "source"}) {
    cases.push_back(
        {std::string("a column missing: ") + column,
         [column](const std::string& path) { writeLibrary(path, goodRows(), withoutColumn(column)); },
         kNotALibrary + "its table \"functions\" has no column \"" + column + "\""});
  }
  // Malformed time stamps: the message names the row's position and the value.
  const std::vector<std::string> badStamps = {
      "2021-03-04",
      "2021-03-04 09:15",
      "2021-02-30 10:00:00",
      "2021-13-01 10:00:00",
      "2021-03-04 24:00:00",
      "2021-03-04 09:60:00",
      "2021-03-04 09:15:60",
      "2021-03-04 09:15:51.",
      "2021-03-04 09:15:51.1234567890",
      "21-03-04 09:15:51",
      "2021/03/04 09:15:51",
      " 2021-03-04 09:15:51",
      "2021-03-04 09:15:51 ",
      "2021-03-04x09:15:51",
      "0000-01-01 00:00:00",
      "yesterday",
  };
  const std::string malformed =
      "Function library \"broken.qfl\" holds a malformed modified value at position 7: ";
  // Some stamps break the shape (no seconds, a blank at either end, a fraction of no digits or of
  // ten), others only the ranges: 2021-02-30 is well formed but names no day. The lambda copies
  // the stamp because it runs long after this list is gone.
  for (const std::string& stamp : badStamps) {
    cases.push_back({"malformed modified value " + stamp,
                     [stamp](const std::string& path) { writeLibrary(path, withBadStamp(text(stamp))); },
                     malformed + "\"" + stamp + "\""});
  }
  // A value that is not text at all must still be reported in quotes, by its digits.
  cases.push_back({"malformed modified value stored as an integer",
                   [](const std::string& path) { writeLibrary(path, withBadStamp(integer(20210304))); },
                   malformed + "\"20210304\""});

  return cases;
}

class UnloadableLibrary : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(UnloadableLibrary, EndsWithReportAndNothingWritten) {
  const BrokenCase& c = GetParam();
  TempDir dir;
  c.make(dir / "broken.qfl");
  // Taken after the case has made its file, so that file counts as already there. The comparison
  // at the end is by path alone: a new "out" or any other added entry fails it.
  TreeSnapshot before = snapshotTree(dir.path());
  RunResult run = runQuillsep({"broken.qfl", "out", "*", "/do"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(afterReportHead(run.err), reportRest(c.message));
  EXPECT_THAT(treePaths(snapshotTree(dir.path())), ElementsAreArray(treePaths(before)));
}

INSTANTIATE_TEST_SUITE_P(LibraryError, UnloadableLibrary, ::testing::ValuesIn(brokenCases()),
                         test::CaseName());

TEST(LibraryError, UnreadableFileEndsWithReport) {
  QUILL_ONLY_ON(System::kLinux, "permission bits as Linux has them, for user 65534 through setpriv");
  if (!nobodyRunUnavailable().empty()) GTEST_SKIP() << nobodyRunUnavailable();
  const std::string& setpriv = setprivPath();
  TempDir dir;
  // Lets user 65534 enter the directory and create "out" in it. The missing "out" at the end
  // therefore shows that the run stopped, not that the directory refused it.
  chmod(dir.path().c_str(), 0777);
  writeLibrary(dir / "lib.qfl", goodRows());
  // With no permission bits left, even reading fails for an ordinary user. Root would pass over
  // the bits, hence the run as another user. This must follow writeLibrary, which sets the file
  // up.
  chmod((dir / "lib.qfl").c_str(), 0);
  // The copy lies inside the opened directory, where the other user can reach it whatever the
  // permissions of the build's own directories.
  const std::string program = copyOfQuillsep(dir.makeDir("install"));
  RunResult run = runProcess(setpriv, asNobody(program, {"lib.qfl", "out"}), {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  // Compares everything after the first line of the report. Were there no line break, npos + 1
  // would wrap to 0 and the whole text would be compared, and fail.
  EXPECT_EQ(run.err.substr(run.err.find('\n') + 1),
            "Cannot open function library \"lib.qfl\": Permission denied.\n\n");
  EXPECT_FALSE(pathExists(dir / "out"));
}

// The expected system error is kPathNotFound, where the missing file above expects kFileNotFound:
// an empty name is looked up as a separate kind of error.
TEST(LibraryError, EmptyFileNameIsAMissingLibrary) {
  TempDir dir;
  RunResult run = runQuillsep({"", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(afterReportHead(run.err),
            reportRest("Cannot open function library \"\": " + systemErrorText(SystemError::kPathNotFound)));
  EXPECT_FALSE(pathExists(dir / "out"));
}

struct AcceptedCase {
  const char* what;
  LibrarySchema schema;
};
QUILL_PRINTS_AS_ITS_WHAT(AcceptedCase)

std::vector<AcceptedCase> acceptedCases() {
  LibrarySchema plain;
  // Zero is what SQLite reports for both values when nobody has set them, as in a database made
  // with a general SQLite tool.
  plain.applicationId = 0;
  plain.userVersion = 0;
  LibrarySchema extra;
  // The five required columns are shuffled and "note" is a stranger among them, so a reader that
  // relied on column numbers instead of names would mix up the values.
  extra.columns = {"source", "note", "modified", "name", "position", "group_path"};
  extra.extraSql = "CREATE TABLE other (x INTEGER); INSERT INTO other VALUES (1)";
  return {
      {"written by a generic tool (application id 0, version 0)", plain},
      {"more columns and tables, columns in another order", extra},
  };
}

class AcceptedVariation : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedVariation, LoadsNormally) {
  TempDir dir;
  std::vector<FunctionRow> rows = {function("Second", "2"), function("First", "1"), function("Third", "3")};
  rows[0].position = 20;  // list order is by position, not by insertion
  rows[1].position = 10;
  rows[2].position = 30;
  writeLibrary(dir / "lib.qfl", rows, GetParam().schema);
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  // Sorted by position, First (10) precedes Second (20) and Third (30). Insertion order would
  // start with out/Second.qef. With no pattern given, all three are extracted.
  EXPECT_EQ(run.out, extracted("out/First.qef") + extracted("out/Second.qef") + extracted("out/Third.qef"));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(LibraryError, AcceptedVariation, ::testing::ValuesIn(acceptedCases()),
                         test::CaseName());

TEST(LibraryError, NullNameAndGroupReadAsEmpty) {
  TempDir dir;
  FunctionRow row = function("", "body");
  // Set after the call to replace its empty strings with real SQL NULLs. The empty name leaves
  // just the extension, and the empty group adds no folder, giving out/.qef.
  row.name = null();
  row.groupPath = null();
  writeLibrary(dir / "lib.qfl", {row});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/.qef"), "body");
}

}  // namespace
}  // namespace quill::e2e
