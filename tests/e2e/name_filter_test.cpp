// The name pattern of the third argument: a case-insensitive, unanchored
// Perl-compatible search over the function name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

const std::vector<std::string> kNames = {"Calc", "CALC", "MyCalcTool", "", "Sum2", "Other"};

// Each function in a group of its own, named by its place in the list, so
// that Calc and CALC stay two files where names of files ignore case too.
std::string groupOf(const std::string& name) {
  return std::to_string(std::find(kNames.begin(), kNames.end(), name) - kNames.begin());
}
std::string fileOf(const std::string& name) { return groupOf(name) + "/" + name + ".qef"; }

struct FilterCase {
  std::string pattern;
  std::vector<std::string> taken;  // in list order
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << "pattern \"" << c.pattern << '"'; }

const FilterCase kFilterCases[] = {
    {"*", kNames},
    {"", kNames},
    {".*", kNames},  // the empty name included
    {" *", kNames},  // only exactly "*" bypasses the filter; " *" matches everywhere anyway
    {"calc", {"Calc", "CALC", "MyCalcTool"}},
    {"^calc$", {"Calc", "CALC"}},
    {"TOOL", {"MyCalcTool"}},
    {"^$", {""}},
    {"(", {}},
    {"**", {}},
    {"[", {}},
    // Perl-only constructs: a POSIX regular expression library reads them
    // differently or refuses them.
    {"\\d", {"Sum2"}},
    {"^(?=my)", {"MyCalcTool"}},
    {"calc(?!tool)", {"Calc", "CALC"}},
    {"(?-i)^calc", {}},
};

class NamePattern : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NamePattern, SelectsFunctions) {
  const FilterCase& c = GetParam();
  TempDir dir;
  std::vector<FunctionRow> rows;
  for (const std::string& name : kNames) rows.push_back(function(name, "src:" + name, groupOf(name)));
  writeLibrary(dir / "lib.qfl", rows);

  RunResult run = runQuillsep({"lib.qfl", "out", c.pattern, "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  std::string expectedOut;
  std::vector<std::string> expectedPaths;
  for (const std::string& name : c.taken) {
    expectedOut += extracted("out/" + fileOf(name));
    expectedPaths.push_back(groupOf(name) + "/");
    expectedPaths.push_back(fileOf(name));
  }
  std::sort(expectedPaths.begin(), expectedPaths.end());
  EXPECT_EQ(run.out, expectedOut);
  TreeSnapshot out = snapshotTree(dir / "out");
  EXPECT_THAT(treePaths(out), ElementsAreArray(expectedPaths));
  for (const std::string& name : c.taken) {
    EXPECT_EQ(out[fileOf(name)].bytes, "src:" + name);
  }
}

INSTANTIATE_TEST_SUITE_P(NameFilter, NamePattern, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           return test::caseName("pattern " + info.param.pattern, info.index);
                         });

TEST(NameFilter, RejectedEntryLeavesNoTraceAndTheWalkGoesOn) {
  // The rejected first entry would need a directory and draw a question.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Skip", "s", "Deep;Er"), function("Keep", "k", "G")});
  dir.makeDir("out/Deep/Er");
  writeFileBytes(dir / "out/Deep/Er/Skip.qef", "old");
  RunResult run = runQuillsep({"lib.qfl", "out", "^k", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/G/Keep.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Deep/Er/Skip.qef"), "old");
  EXPECT_EQ(readFileBytes(dir / "out/G/Keep.qef"), "k");
}

// A name that the pattern would match, had the library not stopped at its
// match limit first: "(a|a)*b" tries every way to split the run of "a"s
// before the "x" that matches is reached. Such a name is not taken, but a
// line on standard error says so, naming it; the run goes on.
TEST(NameFilter, NameTheMatchLimitStoppedIsNamedOnStandardError) {
  TempDir dir;
  const std::string stopped = std::string(28, 'a') + "x";
  writeLibrary(dir / "lib.qfl", {function("Xray", "x"), function(stopped, "s"),
                                 function("\x1b[2J" + stopped, "e"), function("Other", "o")});
  RunResult run = runQuillsep({"lib.qfl", "out", "(a|a)*b|x"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/Xray.qef"));
  // The name comes from the library: its control characters are escaped.
  const std::string line = "Match limit of the name pattern hit, function not taken: ";
  EXPECT_EQ(run.err, withLineBreaks(line + stopped + "\n" + line + "\\033[2J" + stopped + "\n"));
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"Xray.qef"}));
}

}  // namespace
}  // namespace quill::e2e
