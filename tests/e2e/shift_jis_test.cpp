// Group paths in glibc's Shift_JIS, whose byte 0x5C is the yen sign, not a
// backslash: the separators that the composition writes for ";" and after
// the groups stay separators, and a 0x5C byte in a group or a name stays
// the character the code page makes of it, as the trail byte 0x5C of a
// double-byte character does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// A ja_JP.SJIS locale. Its character set is not ASCII-compatible (0x5C and
// 0x7E are other characters).
const MadeLocale& sjisLocale() { return madeLocale("ja_JP", "SHIFT_JIS", "ja_JP.SJIS"); }

struct SjisCase {
  const char* what;
  std::string groupPath;
  std::string name;
  std::vector<std::string> tree;  // below out/, directories ending in "/"
};
QUILL_PRINTS_AS_ITS_WHAT(SjisCase)

const SjisCase kSjisCases[] = {
    {"two groups", "Tools;Math", "Calc", {"Tools/", "Tools/Math/", "Tools/Math/Calc.qef"}},
    {"a yen sign in a group",
     "A\x5C"
     "B;C",
     "Calc",
     {"A\x5C"
      "B/",
      "A\x5C"
      "B/C/",
      "A\x5C"
      "B/C/Calc.qef"}},
    {"a yen sign in a name", "G", "N\x5C", {"G/", "G/N\x5C.qef"}},
    {"trail byte 0x5C in a group", "\x83\x5C;M", "Calc", {"\x83\x5C/", "\x83\x5C/M/", "\x83\x5C/M/Calc.qef"}},
};

class ShiftJis : public ::testing::TestWithParam<SjisCase> {};

TEST_P(ShiftJis, CompositionSeparatorsStaySeparators) {
  QUILL_ONLY_ON(System::kLinux,
                "glibc's Shift_JIS, whose 0x5C is the yen sign (Windows' 932 has a backslash)");
  if (!sjisLocale().unavailable.empty()) GTEST_SKIP() << sjisLocale().unavailable;
  const SjisCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function(c.name, "src", c.groupPath)});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path(), .env = sjisLocale().env});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, extracted("out/" + c.tree.back()));
  const TreeSnapshot out = snapshotTree(dir / "out");
  EXPECT_THAT(treePaths(out), ElementsAreArray(c.tree));
}

INSTANTIATE_TEST_SUITE_P(CodePage, ShiftJis, ::testing::ValuesIn(kSjisCases), test::CaseName());

}  // namespace
}  // namespace quill::e2e
