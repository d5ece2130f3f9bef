// quill diff: a tree against what quillsep writes, each status by a small
// fixture, and a patch that git apply applies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/library_file.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

// Three functions at three depths, giving Main.qef, Math/Calc.qef and Math/Trig/Sine.qef; the
// semicolon in a group separates its levels. Expected outputs list them in that order.
std::vector<FunctionRow> treeRows() {
  return {function("Calc", "x = 1\n", "Math", "2021-03-04 09:15:50"), function("Sine", "sin\n", "Math;Trig"),
          function("Main", "main\n")};
}

// One comparison: rows become the library, quillsep extracts it, change alters the work directory,
// and quill diff must then report exactly out. The last two members have defaults, so a row that
// runs on both systems and selects everything can stop at out.
struct DiffCase {
  const char* what;
  std::vector<FunctionRow> rows;
  // Run in the work directory after `quillsep lib.qfl out '*' /d`.
  std::function<void(const std::string& work)> change;
  std::vector<std::string> options;  // before lib.qfl out
  // 0 when nothing differs, 1 when something does. Paths that cannot be written count as
  // differences too, not as trouble.
  int status;
  std::string out;  // Linux form: "/" between levels, "\n" ending lines
  std::optional<OnlyOn> only{};
  std::vector<std::string> pattern{};  // after out
};
QUILL_PRINTS_AS_ITS_WHAT(DiffCase)

void nothing(const std::string&) {}

// The target's form of an expected output: each path's "/" as the
// target's separator (the expected texts hold no other "/"), its line breaks.
std::string targetForm(const std::string& linux) {
  // With a backslash as separator "M\tMath/Calc.qef\n" first becomes "M\tMath\Calc.qef\n", then
  // gets its line breaks. A text with a "/" that is no path separator must not go through here.
  std::string shown;
  for (const char c : linux) shown += c == '/' ? pathSeparator() : c;
  return withLineBreaks(shown);
}

class QuillDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(QuillDiff, GivesOneLineADifferenceInPathOrder) {
  // Comes before any file is made, since some rows cannot even be extracted in the same way on the
  // other system.
  QUILL_ONLY_ON(GetParam().only);
  const TempDir work;
  writeLibrary(work / "lib.qfl", GetParam().rows);
  const RunOptions options{.cwd = work.path()};
  const RunResult extract = extractAnsweringO({"lib.qfl", "out", "*", "/d"}, options, work / "out");
  // Fatal, because comparing against a failed extraction would say nothing about quill diff.
  ASSERT_EQ(extract.exitStatus, 0) << extract.describe();
  // Must follow the extraction: done earlier, the change would be overwritten or would have no
  // file to work on.
  GetParam().change(work.path());
  // Builds "diff", the options, the library and directory, then the pattern, for example "diff
  // lib.qfl out ^c".
  std::vector<std::string> args = {"diff"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {"lib.qfl", "out"});
  args.insert(args.end(), GetParam().pattern.begin(), GetParam().pattern.end());
  const RunResult run = runQuill(args, options);
  EXPECT_EQ(run.exitStatus, GetParam().status) << run.describe();
  EXPECT_EQ(run.out, targetForm(GetParam().out));
  EXPECT_EQ(run.err, "");
}

// Some expected texts follow from the rows. Calc in Math is the first and third function, hence
// "1,3" after the C. A name of 252 letters plus the four of ".qef" makes 256 bytes, one over the
// limit. With "^c" only Calc is selected, so its removed file is a D, while the files of Main and
// Sine belong to no selected function and turn into A.
INSTANTIATE_TEST_SUITE_P(
    Statuses, QuillDiff,
    ::testing::ValuesIn(std::vector<DiffCase>{
        {"nothing after an extraction", treeRows(), nothing, {}, 0, ""},
        {"nothing after an extraction, dates too", treeRows(), nothing, {"--dates"}, 0, ""},
        {"a changed file",
         treeRows(),
         [](const std::string& work) { writeFileBytes(work + "/out/Math/Calc.qef", "x = 2\n"); },
         {},
         1,
         "M\tMath/Calc.qef\n"},
        {"an added file, other files passed over",
         treeRows(),
         [](const std::string& work) {
           writeFileBytes(work + "/out/Math/New.qef", "new\n");
           writeFileBytes(work + "/out/Math/notes.txt", "x");
           // Contains ".qef" but does not end in it, so a search for the ending anywhere in the
           // name would wrongly list this file.
           writeFileBytes(work + "/out/Math/Calc.qef.stm", "x");
         },
         {},
         1,
         "A\tMath/New.qef\n"},
        {"a deleted file",
         treeRows(),
         [](const std::string& work) { std::filesystem::remove(work + "/out/Main.qef"); },
         {},
         1,
         "D\tMain.qef\n"},
        {"a missing directory counts as empty",
         treeRows(),
         [](const std::string& work) { std::filesystem::remove_all(work + "/out"); },
         {},
         1,
         "D\tMain.qef\nD\tMath/Calc.qef\nD\tMath/Trig/Sine.qef\n"},
        {"two functions on one path",
         {function("Calc", "one\n", "Math"), function("Main", "main\n"), function("Calc", "two\n", "Math")},
         nothing,
         {},
         1,
         "C\tMath/Calc.qef\t1,3\n"},
        // A backslash separates on both systems ("/" in a name does not
        // on Windows).
        {"a path that leaves the directory",
         {function("..\\Out", "x"), function("Main", "main\n")},
         nothing,
         {},
         1,
         "X\t../Out.qef\tthe path leaves the directory\n"},
        {"a name longer than the system allows",
         {function(std::string(252, 'n'), "x"), function("Main", "main\n")},
         nothing,
         {},
         1,
         "X\t" + std::string(252, 'n') + ".qef\ta name longer than 255 bytes\n",
         OnlyOn{System::kLinux, "the limit of 255 bytes"}},
        {"a device name",
         {function("CON", "x"), function("Main", "main\n")},
         nothing,
         {},
         1,
         "X\tCON.qef\ta device name on Windows\n",
         OnlyOn{System::kWindows, "device names"}},
        {"a character the system refuses",
         {function("Why?", "x"), function("Main", "main\n")},
         nothing,
         {},
         1,
         "X\tWhy?.qef\ta character Windows refuses in names\n",
         OnlyOn{System::kWindows, "characters refused in names"}},
        {"a name that differs in case only",
         treeRows(),
         [](const std::string& work) {
           // Where case counts, this would be one file deleted and another added; here it must be
           // no difference at all.
           std::filesystem::rename(work + "/out/Main.qef", work + "/out/MAIN.qef");
         },
         {},
         0,
         "",
         OnlyOn{System::kWindows, "names compared without regard to case"}},
        {"a file dated otherwise",
         treeRows(),
         [](const std::string& work) { setFileMtime(work + "/out/Math/Calc.qef", 86400L * 365); },
         {"--dates"},
         1,
         "T\tMath/Calc.qef\n"},
        {"a file dated otherwise, dates not asked for",
         treeRows(),
         [](const std::string& work) { setFileMtime(work + "/out/Math/Calc.qef", 86400L * 365); },
         {},
         0,
         ""},
        {"every status at once, quiet",
         treeRows(),
         [](const std::string& work) {
           // One changed and one deleted file would give two lines without -q; with it the status
           // 1 is all that tells.
           writeFileBytes(work + "/out/Math/Calc.qef", "x = 2\n");
           std::filesystem::remove(work + "/out/Main.qef");
         },
         {"-q"},
         1,
         ""},
        {"only the selected functions, the others' files added",
         treeRows(),
         [](const std::string& work) { std::filesystem::remove(work + "/out/Math/Calc.qef"); },
         {},
         1,
         "A\tMain.qef\nD\tMath/Calc.qef\nA\tMath/Trig/Sine.qef\n",
         std::nullopt,
         {"^c"}},
    }),
    test::CaseName());

// The library extracted with "d" into tree/ and without it into flat/.
void extractBothLayouts(const TempDir& work) {
  writeLibrary(work / "lib.qfl", treeRows());
  const RunOptions options{.cwd = work.path()};
  // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a missing tree.
  ASSERT_EQ(runQuillsep({"lib.qfl", "tree", "*", "/d"}, options).exitStatus, 0);
  ASSERT_EQ(runQuillsep({"lib.qfl", "flat"}, options).exitStatus, 0);
}

// args is the full command line, from which the test's name is made as well, so no separate
// description is kept.
struct FreshCase {
  std::vector<std::string> args;
  int status;
};

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  // The space goes before each argument but the first: "diff", "lib.qfl", "tree" give "diff
  // lib.qfl tree", and an empty list gives an empty string.
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FreshCase.
void PrintTo(const FreshCase& c, std::ostream* os) { *os << joined(c.args); }

// Each layout is compared with its own form, with and without dates, and then with the other form,
// which must give 1.
const FreshCase kFreshCases[] = {
    {{"diff", "lib.qfl", "tree"}, 0},           {{"diff", "--dates", "lib.qfl", "tree"}, 0},
    {{"diff", "--flat", "lib.qfl", "flat"}, 0}, {{"diff", "--flat", "--dates", "lib.qfl", "flat"}, 0},
    {{"diff", "lib.qfl", "flat"}, 1},           {{"diff", "--flat", "lib.qfl", "tree"}, 1},
};

// Right after an extraction with "d" nothing differs, and after one
// without it nothing differs from --flat, while the other form differs.
class FreshExtraction : public ::testing::TestWithParam<FreshCase> {};

TEST_P(FreshExtraction, AgreesInEitherLayout) {
  const TempDir work;
  ASSERT_NO_FATAL_FAILURE(extractBothLayouts(work));
  const RunResult run = runQuill(GetParam().args, {.cwd = work.path()});
  // Only the status is checked here; the paths reported for a mismatched layout are the subject of
  // the next test.
  EXPECT_EQ(run.exitStatus, GetParam().status) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(QuillDiff, FreshExtraction, ::testing::ValuesIn(kFreshCases),
                         [](const ::testing::TestParamInfo<FreshCase>& info) {
                           return test::caseName(joined(info.param.args), info.index);
                         });

TEST(QuillDiff, TheFlatFormAgainstATreeDiffersInEveryPath) {
  const TempDir work;
  ASSERT_NO_FATAL_FAILURE(extractBothLayouts(work));
  // Main has no group and lies at the top in both layouts, so it is not listed. Calc and Sine each
  // appear twice, as a D at the flat path and an A at the one in the tree.
  EXPECT_EQ(runQuill({"diff", "--flat", "lib.qfl", "tree"}, {.cwd = work.path()}).out,
            targetForm("D\tCalc.qef\nA\tMath/Calc.qef\nA\tMath/Trig/Sine.qef\nD\tSine.qef\n"));
}

// The patch turns a fresh extraction into the changed tree: git apply
// takes it as it is, status lines before it and all.
TEST(QuillDiff, PatchIsAppliedByGitApply) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", treeRows());
  const RunOptions options{.cwd = work.path()};
  ASSERT_EQ(runQuillsep({"lib.qfl", "out", "*", "/d"}, options).exitStatus, 0);
  // A second, identical extraction that stays as it is while out is edited, to be the starting
  // point for the patch.
  ASSERT_EQ(runQuillsep({"lib.qfl", "fresh", "*", "/d"}, options).exitStatus, 0);
  writeFileBytes(work / "out/Math/Calc.qef", "x = 1\nand more\n");
  // Ends without a line feed, so the patch must carry the "No newline" marker or the applied file
  // would gain a byte.
  writeFileBytes(work / "out/Added.qef", "added\nlines");
  // An empty file has no lines to put in a hunk; its entry is the git header and mode alone.
  writeFileBytes(work / "out/Empty.qef", "");
  std::filesystem::remove(work / "out/Main.qef");

  const RunResult run = runQuill({"diff", "--patch", "lib.qfl", "out"}, options);
  ASSERT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out,
            targetForm("A\tAdded.qef\nA\tEmpty.qef\nD\tMain.qef\nM\tMath/Calc.qef\n") +
                "diff --git a/Added.qef b/Added.qef\nnew file mode 100644\n--- /dev/null\n+++ b/Added.qef\n"
                "@@ -0,0 +1,2 @@\n+added\n+lines\n\\ No newline at end of file\n"
                "diff --git a/Empty.qef b/Empty.qef\nnew file mode 100644\n"
                "diff --git a/Main.qef b/Main.qef\ndeleted file mode 100644\n--- a/Main.qef\n"
                "+++ /dev/null\n@@ -1 +0,0 @@\n-main\n"
                "diff --git a/Math/Calc.qef b/Math/Calc.qef\n--- a/Math/Calc.qef\n+++ b/Math/Calc.qef\n"
                "@@ -1 +1,2 @@\n x = 1\n+and more\n");
  writeFileBytes(work / "change.patch", run.out);
  // Run inside fresh, because git apply drops the leading a/ or b/ and takes the rest relative to
  // the current directory.
  const RunResult apply =
      runProcess("/usr/bin/git", {"apply", work / "change.patch"}, {.cwd = work / "fresh"});
  ASSERT_EQ(apply.exitStatus, 0) << apply.describe();
  // Sine was not edited and is compared too, to show that the patch left it alone. Main is absent
  // from out and so is checked separately.
  for (const char* path : {"Added.qef", "Empty.qef", "Math/Calc.qef", "Math/Trig/Sine.qef"})
    EXPECT_EQ(readFileBytes(work / "fresh/" + path), readFileBytes(work / "out/" + path)) << path;
  EXPECT_FALSE(pathExists(work / "fresh/Main.qef"));
}

}  // namespace
}  // namespace quill::e2e
