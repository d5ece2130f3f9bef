// quill dump: the same rows give the same text, whatever the file, and
// git shows a library through it as text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::HasSubstr;

std::vector<FunctionRow> dumpRows() {
  FunctionRow nulls{.name = null(), .groupPath = null(), .modified = null(), .source = null(), .position = 4};
  FunctionRow binary = function("Bin", "", "Data");
  binary.source = blob(std::string("a\0\\\n\xFF", 5));
  std::vector<FunctionRow> rows = {function("Calc", "x = 1\ny = 2\n", "Math", "2021-03-04 09:15:50"),
                                   function("Sine", "sin", "Math;Trig", "2021-03-04T09:15:51.700"), nulls,
                                   binary, function("Say \"hi\"", "\x1b[31m\r\n", "")};
  const int64_t positions[] = {1, 2, 4, 5, 6};
  for (size_t i = 0; i < rows.size(); ++i) rows[i].position = positions[i];
  return rows;
}

const char* const kDump =
    "=== 1 \"Math\" \"Calc\" \"2021-03-04 09:15:50\" 12 text\n"
    "x = 1\n"
    "y = 2\n"
    "=== 2 \"Math;Trig\" \"Sine\" \"2021-03-04T09:15:51.700\" 3 text\n"
    "sin\n"
    "\\ No newline at end of source\n"
    "=== 4 null null null null text\n"
    "=== 5 \"Data\" \"Bin\" \"2021-03-04 09:15:50\" 5 escaped\n"
    "a\\x00\\\\\n"
    "\\xFF\n"
    "\\ No newline at end of source\n"
    "=== 6 \"\" \"Say \\\"hi\\\"\" \"2021-03-04 09:15:50\" 7 escaped\n"
    "\\x1B[31m\\x0D\n";

// One line feed a line on every system: the text is for git, the same
// bytes everywhere.
TEST(QuillDump, WritesEachFunctionWithItsHeaderLine) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", dumpRows());
  const RunResult run = runQuill({"dump", "lib.qfl"}, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kDump);
}

// Another name, the rows inserted in another order, a VACUUMed copy and
// another time zone give the same bytes.
TEST(QuillDump, GivesTheSameBytesForTheSameRows) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", dumpRows());
  std::vector<FunctionRow> reversed = dumpRows();
  std::reverse(reversed.begin(), reversed.end());
  LibrarySchema vacuumed;
  vacuumed.extraSql =
      "CREATE TABLE padding (x); INSERT INTO padding VALUES (zeroblob(100000)); DROP TABLE padding;";
  writeLibrary(work / "other name.qfl", reversed, vacuumed);
  const RunResult vacuum = runProcess("/usr/bin/sqlite3", {work / "other name.qfl", "VACUUM"});
  ASSERT_EQ(vacuum.exitStatus, 0) << vacuum.describe();
  const RunResult run =
      runQuill({"dump", "other name.qfl"}, {.cwd = work.path(), .env = {{"TZ", "Asia/Tokyo"}}});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, kDump);
}

// The two lines of the man page make git diff and git log -p show a
// library's change as the changed line of its function. The parameter is
// the git command that shows the change.
class GitTextconv : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(GitTextconv, ShowsTheChangedLineOfALibrary) {
  QUILL_ONLY_ON(System::kLinux, "git runs quill as its textconv");
  const TempDir work;
  const std::string repo = work / "repo";
  std::filesystem::create_directory(repo);
  const auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", repo, "-c", "user.name=T", "-c", "user.email=t@example.org"});
    return runProcess("/usr/bin/git", args, {.env = {{"HOME", work.path()}, {"GIT_CONFIG_NOSYSTEM", "1"}}});
  };
  ASSERT_EQ(git({"init", "-q"}).exitStatus, 0);
  writeFileBytes(repo + "/.gitattributes", "*.qfl diff=qfl\n");
  ASSERT_EQ(git({"config", "diff.qfl.textconv", quillPath() + " dump"}).exitStatus, 0);
  writeLibrary(repo + "/lib.qfl",
               {function("Calc", "a = 1\nb = 2\nc = 3\n", "Math"), function("Main", "run\n")});
  ASSERT_EQ(git({"add", "."}).exitStatus, 0);
  ASSERT_EQ(git({"commit", "-q", "-m", "first"}).exitStatus, 0);
  writeLibrary(repo + "/lib.qfl",
               {function("Calc", "a = 1\nb = 9\nc = 3\n", "Math"), function("Main", "run\n")});
  ASSERT_EQ(git({"commit", "-q", "-a", "-m", "second"}).exitStatus, 0);

  const RunResult shown = git(GetParam());
  ASSERT_EQ(shown.exitStatus, 0) << shown.describe();
  EXPECT_THAT(shown.out, HasSubstr("\n-b = 2\n+b = 9\n"));
  EXPECT_THAT(shown.out, HasSubstr(" === 1 \"Math\" \"Calc\" \"2021-03-04 09:15:50\" 18 text\n"));
  EXPECT_THAT(shown.out, ::testing::Not(HasSubstr("Binary files")));
}

INSTANTIATE_TEST_SUITE_P(QuillDump, GitTextconv,
                         ::testing::Values(std::vector<std::string>{"diff", "HEAD~1", "HEAD"},
                                           std::vector<std::string>{"log", "-p", "-1"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           return test::caseName("git " + info.param[0], info.index);
                         });

}  // namespace
}  // namespace quill::e2e
