// Option "o": a ".stm" stored object beside every ".qef" file the run
// writes, made through the runtime libraries in a fixed order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/doubles_runner.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/stm_reader.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::readStmFile;
using test::StmParseResult;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Runs quillsep on a small library of two functions, Calc and Other, and checks the stored objects
// that the option "o" adds. Some tests use the real runtime libraries and read the resulting
// ".stm" back; others swap in doubles that log the calls and can raise in a named one. The fixture
// writes the library before each test, run() or runRecorded() starts the program, and calls()
// reads the log from the same temporary directory. The later tests follow failures and prompts:
// which files remain, how they are dated and whether the run goes on.
const char* const kStamp = "2021-03-04 09:15:51.700";

// A path as the doubles log it: as the target's tools write it, in double
// quotes, its backslashes escaped.
std::string loggedPath(const std::string& linuxPath) {
  std::string logged = "\"";
  for (const char c : shownPath(linuxPath)) {
    // A separator shown as one backslash is logged as two; a path with forward slashes just gains
    // the quotes.
    if (c == '\\') logged += '\\';
    logged += c;
  }
  return logged + "\"";
}
// The second 51.700 of kStamp is cut to the even second 50, so this is the date expected of files,
// while the ".stm" text keeps the full stamp.
constexpr time_t kStampPoint = 1614849350;  // 2021-03-04 09:15:50 UTC, the two-second date

class StoredObjectTest : public ::testing::Test {
 protected:
  // Calc has two groups and a CRLF in its text, Other has no group: Calc's path depends on the
  // layout option, Other's does not.
  void SetUp() override {
    writeLibrary(dir_ / "lib.qfl", {function("Calc", "return 1;\r\n", "Tools;Math", kStamp),
                                    function("Other", "x", "", kStamp)});
  }

  // Paths in args can be relative, because the working directory is set here; a cwd given in
  // options is overwritten.
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.cwd = dir_.path();
    return runQuillsep(args, options);
  }

  // Runs with the recording doubles of the runtime in place of the real
  // libraries.
  RunResult runRecorded(const std::vector<std::string>& args, const char* raise = nullptr,
                        std::string answers = "") {
    RunOptions options;
    options.cwd = dir_.path();
    options.stdinBytes = std::move(answers);
    // This assigns the whole list, so the raise setting has to be appended after it.
    options.env = {{"QUILL_CALL_LOG", systemAbsolutePath(dir_ / "calls.log")}};
    if (raise != nullptr) options.env.push_back({"QUILL_DOUBLE_RAISE", raise});
    return runQuillsepWithDoubles(args, options);
  }

  std::vector<std::string> calls() {
    // No log file means that no double was called, which WithoutTheOption relies on to see an
    // empty list.
    if (!pathExists(dir_ / "calls.log")) return {};
    std::vector<std::string> lines;
    std::string all = readFileBytes(dir_ / "calls.log");
    // Lines are taken up to their line feed, which is left out; text after the last line feed
    // would be dropped.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(all.substr(start, end - start));
    return lines;
  }

  TempDir dir_;
};

// One layout: the options argument and the path where Calc's source is expected under it.
struct Layout {
  const char* options;
  const char* calcPath;
};

// GoogleTest finds this overload by its namespace and prints the options in a failure message, not
// the raw bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.options; }

// StoredObjectTest is already a ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BothLayouts : public StoredObjectTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(BothLayouts, EveryWrittenFunctionGetsADatedStoredObject) {
  const Layout& layout = GetParam();
  const RunResult result = run({"lib.qfl", "out", "*", layout.options});
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  EXPECT_EQ(result.out, extracted(layout.calcPath) + extracted("out/Other.qef"));
  const StmParseResult stm = readStmFile(dir_ / (std::string(layout.calcPath) + ".stm"));
  ASSERT_TRUE(stm.content) << stm.error;
  EXPECT_EQ(stm.content->format, 2);
  // The fields are compared in order, and "modified" holds the fraction that the file date cannot
  // show.
  EXPECT_THAT(stm.content->fields,
              ElementsAre(Pair("name", "Calc"), Pair("group", "Tools;Math"),
                          Pair("modified", "2021-03-04 09:15:51.700"), Pair("source", "return 1;\r\n")));
  const TreeSnapshot tree = snapshotTree(dir_ / "out");
  // Both the ".qef" and the ".stm" files have to carry the function's date; directories are passed
  // over.
  for (const auto& [path, node] : tree) {
    if (!node.isDirectory) {
      EXPECT_EQ(node.mtime.tv_sec, kStampPoint) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StoredObjectTest, BothLayouts,
                         ::testing::Values(Layout{"/o", "out/Calc.qef"},
                                           Layout{"/do", "out/Tools/Math/Calc.qef"}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return test::caseName(info.param.options, info.index);
                         });

// The options of a run without "o".
class WithoutTheOption : public StoredObjectTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutTheOption, NoStoredObjectAndNoRuntimeCall) {
  const RunResult result = runRecorded({"lib.qfl", "out", "*", GetParam()});
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  // The doubles are in place here, so an empty log shows that the runtime was not called, not
  // merely that no file came out.
  EXPECT_THAT(calls(), IsEmpty());
  for (const std::string& path : treePaths(snapshotTree(dir_ / "out")))
    EXPECT_EQ(path.find(".stm"), std::string::npos) << path;
}

INSTANTIATE_TEST_SUITE_P(StoredObjectTest, WithoutTheOption, ::testing::Values("/d", "/x", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The first character is tested because comparing the pointer with a
                           // literal would not compare the text.
                           return test::caseName(*info.param == '\0' ? "no option" : info.param, info.index);
                         });

TEST_F(StoredObjectTest, CallsTheRuntimeInOrderWithTheirArguments) {
  // The pattern selects Calc alone, despite its small c, so the log holds a single export.
  const RunResult result = runRecorded({"lib.qfl", "out", "^calc$", "/o"});
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  // The whole log is compared, so an extra, missing or swapped call fails. The state is fetched
  // twice, once before the export and once before the release, and both calls give state1.
  EXPECT_THAT(calls(),
              ElementsAre("QEL_NewObject() -> obj1", "QEL_SetField(obj1, name, \"Calc\")",
                          "QEL_SetField(obj1, group, \"Tools;Math\")",
                          "QEL_SetField(obj1, modified, \"2021-03-04 09:15:51.700\")",
                          "QEL_SetField(obj1, source, \"return 1;\\r\\n\")", "GetGlobalL() -> state1",
                          "ExportObj(2, state1, obj1, " + loggedPath("out/Calc.qef.stm") + ", 0, 1, 0)",
                          "GetGlobalL() -> state1", "FreeObj(state1, obj1)"));
}

// One call that raises: the name handed to the doubles, the log line it leaves, and whether the
// ".stm" exists by then.
struct RaiseCase {
  const char* operation;
  std::string lastCall;
  bool stmWritten;
};

void PrintTo(const RaiseCase& c, std::ostream* os) { *os << c.operation; }

// The cases follow the order of the calls. A call that raises is logged without a result, so
// "GetGlobalL()" differs from the "GetGlobalL() -> state1" of a good one. For QEL_SetField the
// first of its four calls raises, the one that sets the name.
std::vector<RaiseCase> raiseCases() {
  return {
      {"QEL_NewObject", "QEL_NewObject()", false},
      {"QEL_SetField", "QEL_SetField(obj1, name, \"Calc\")", false},
      {"GetGlobalL", "GetGlobalL()", false},
      {"ExportObj", "ExportObj(2, state1, obj1, " + loggedPath("out/Calc.qef.stm") + ", 0, 1, 0)", false},
      {"FreeObj", "FreeObj(state1, obj1)", true},
  };
}

class RaiseInAStep : public StoredObjectTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(RaiseInAStep, EndsTheExportThereAndAsksToContinue) {
  const RaiseCase& c = GetParam();
  // The "Y" answers the question after the first failure; the exit status is expected to be 0 all
  // the same.
  const RunResult result = runRecorded({"lib.qfl", "out", "*", "/o"}, c.operation, "Y\n");
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  // The step after the raise is never reached; the next entry is visited.
  const std::vector<std::string> log = calls();
  // The log is checked before it is searched, and the search result before it is dereferenced or
  // advanced below.
  ASSERT_FALSE(log.empty());
  const auto raised = std::find(log.begin(), log.end(), c.lastCall);
  ASSERT_NE(raised, log.end());
  // After a raise the log may end or go on with QEL_NewObject, the first call of another export.
  // FreeObj is left out because it is the last step, with none after it to rule out.
  if (std::string(c.operation) != "FreeObj") {
    EXPECT_TRUE(raised + 1 == log.end() || (raised + 1)->rfind("QEL_NewObject", 0) == 0);
  }
  // Just the start of the output is compared, since the run may print more for the next entry.
  EXPECT_EQ(result.out.substr(0, writeFailure("out/Calc.qef").size()), writeFailure("out/Calc.qef"));
  EXPECT_EQ(readFileBytes(dir_ / "out/Calc.qef"), "return 1;\r\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "out/Calc.qef").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, kStampPoint) << "the .qef stays written and dated";
  if (c.stmWritten) {
    ASSERT_EQ(::stat((dir_ / "out/Calc.qef.stm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, kStampPoint) << "dated before the release failed";
  } else {
    EXPECT_FALSE(pathExists(dir_ / "out/Calc.qef.stm"));
  }
}

INSTANTIATE_TEST_SUITE_P(StoredObjectTest, RaiseInAStep, ::testing::ValuesIn(raiseCases()),
                         [](const ::testing::TestParamInfo<RaiseCase>& info) {
                           return std::string(info.param.operation);
                         });

TEST_F(StoredObjectTest, DeclinedFilesGetNoStoredObjectAndExistingOnesAreReplacedWithoutAQuestion) {
  // The first run creates both sources, so that the second has something to ask about.
  ASSERT_EQ(run({"lib.qfl", "out", "*", "/o"}).exitStatus, 0);
  writeFileBytes(dir_ / "out/Calc.qef.stm", "stale");
  writeFileBytes(dir_ / "out/Other.qef.stm", "stale");
  // Calc: overwritten (Y), its old .stm replaced unasked; Other: declined (N).
  RunOptions options;
  options.stdinBytes = "Y\nN\n";
  const RunResult result = run({"lib.qfl", "out", "*", "/o"}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  // Nothing follows the question about Other, so the "N" led to no extraction.
  EXPECT_EQ(result.out, overwriteQuestion("out/Calc.qef") + extracted("out/Calc.qef") +
                            overwriteQuestion("out/Other.qef"));
  // Content is set when the file parses as a stored object, which shows that the stale text is
  // gone.
  EXPECT_TRUE(readStmFile(dir_ / "out/Calc.qef.stm").content);
  EXPECT_EQ(readFileBytes(dir_ / "out/Other.qef.stm"), "stale");
}

// One layout with a directory where Calc's ".stm" should go. Directories in the tree end in a
// slash.
struct StmInTheWay {
  const char* options;
  std::string qef;
  std::vector<std::string> tree;  // what "out" holds afterwards
};

void PrintTo(const StmInTheWay& c, std::ostream* os) { *os << c.options; }

const StmInTheWay kStmInTheWay[] = {
    {"/o", "out/Calc.qef", {"Calc.qef", "Calc.qef.stm/"}},
    {"/do",
     "out/Tools/Math/Calc.qef",
     {"Tools/", "Tools/Math/", "Tools/Math/Calc.qef", "Tools/Math/Calc.qef.stm/"}},
};

class DirectoryAtTheStoredObjectPath : public StoredObjectTest,
                                       public ::testing::WithParamInterface<StmInTheWay> {};

TEST_P(DirectoryAtTheStoredObjectPath, IsAWriteFailureOfTheSourceFile) {
  const auto& [options, qef, tree] = GetParam();
  // Made before the run, so that the source can still be written but the stored object cannot take
  // its path.
  dir_.makeDir(qef + ".stm");
  RunOptions answers;
  // The "N" declines to continue, so Other is not reached; the exit status is still 0.
  answers.stdinBytes = "N\n";
  const RunResult result = run({"lib.qfl", "out", "*", options}, answers);
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  EXPECT_EQ(result.out, writeFailure(qef)) << "the run stops at the first entry";
  EXPECT_EQ(readFileBytes(dir_ / qef), "return 1;\r\n");
  EXPECT_FALSE(pathExists(dir_ / "out/Other.qef"));
  // The exact list also shows that the blocking directory itself survives.
  EXPECT_EQ(treePaths(snapshotTree(dir_ / "out")), tree) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(StoredObjectTest, DirectoryAtTheStoredObjectPath, ::testing::ValuesIn(kStmInTheWay),
                         [](const ::testing::TestParamInfo<StmInTheWay>& info) {
                           return test::caseName(info.param.options, info.index);
                         });

}  // namespace
}  // namespace quill::e2e
