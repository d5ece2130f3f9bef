/*
 * Checks the hunks of unifiedHunks against a table of whole expected texts, and then the git
 * headers that fileDiff puts around them and the quoting of paths.
 */
#include "quill/unified_diff.h"

#include <gtest/gtest.h>

#include "quill/patch_text.h"
#include "tests/support/case_table.h"

namespace quill::cli {
namespace {

struct HunkCase {
  const char* what;
  std::string before, after, expected;
};
QUILL_PRINTS_AS_ITS_WHAT(HunkCase)

const HunkCase kHunkCases[] = {
    {"equal", "a\nb\n", "a\nb\n", ""},
    {"one line changed", "1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nX\n6\n7\n8\n",
     "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
    {"from nothing", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
    {"to nothing", "a\n", "", "@@ -1 +0,0 @@\n-a\n"},
    {"no line feed at the end", "a\nb", "a\nc",
     "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
     "\\ No newline at end of file\n"},
    {"changes far apart make two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "X\n2\n3\n4\n5\n6\n7\n8\n9\nY\n",
     "@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+Y\n"},
    {"changes near each other share one", "1\n2\n3\n4\n5\n6\n", "X\n2\n3\n4\n5\nY\n",
     "@@ -1,6 +1,6 @@\n-1\n+X\n 2\n 3\n 4\n 5\n-6\n+Y\n"},
};

class UnifiedDiff : public ::testing::TestWithParam<HunkCase> {};

TEST_P(UnifiedDiff, GivesHunksWithThreeLinesOfContext) {
  EXPECT_EQ(unifiedHunks(GetParam().before, GetParam().after), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnifiedDiff, ::testing::ValuesIn(kHunkCases), test::CaseName());

TEST(PatchText, NamesBothSidesAsGitDoes) {
  // A missing second side means the file is deleted, a missing first side that it is new.
  EXPECT_EQ(fileDiff("Math/Calc.qef", std::string_view("a\n"), std::nullopt),
            "diff --git a/Math/Calc.qef b/Math/Calc.qef\ndeleted file mode 100644\n"
            "--- a/Math/Calc.qef\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n");
  // An empty new file has no hunks, so the "---" and "+++" lines are left out as well.
  EXPECT_EQ(fileDiff("N.qef", std::nullopt, std::string_view("")),
            "diff --git a/N.qef b/N.qef\nnew file mode 100644\n");
  // The explicit length keeps the zero byte in the view; without it the text would end after "a".
  EXPECT_EQ(fileDiff("B.qef", std::string_view("a\0", 2), std::string_view("b")),
            "diff --git a/B.qef b/B.qef\nBinary files a/B.qef and b/B.qef differ\n");
  EXPECT_EQ(gitQuotedPath("a/x\ty\"\\\x01.qef"), "\"a/x\\ty\\\"\\\\\\001.qef\"");
}

}  // namespace
}  // namespace quill::cli
