// Group and function names in a double-byte code page (GBK): characters,
// not bytes, are separators and substituted, and bytes that are no
// character pass through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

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

// A zh_CN.GBK locale: code page 936 on both systems (wine takes the code
// page from the locale and keeps the names of files in GBK).
const MadeLocale& gbkLocale() { return madeLocale("zh_CN", "GBK"); }

RunOptions gbk(const TempDir& dir) { return {.cwd = dir.path(), .env = gbkLocale().env}; }

class CodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gbkLocale().unavailable.empty()) GTEST_SKIP() << gbkLocale().unavailable;
  }
};

struct GbkCase {
  const char* what;
  std::string groupPath;
  std::string name;
  std::string path;  // below the working directory; also the printed path
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(GbkCase)

// Bytes that are no GBK character pass through unchanged on Linux; on
// Windows the conversions are the system's own and lossy (a lead byte
// without its trail byte becomes "?").
const OnlyOn kLinuxInvalidBytes{System::kLinux, "bytes that are no GBK character, kept as they are"};

const GbkCase kGbkCases[] = {
    {"trail byte 0x5C in a group",
     "\x81\x5c"
     "A",
     "Calc",
     "out/\x81\x5c"
     "A/Calc.qef"},
    {"trail byte 0x5C ending a group", "T\x81\x5c;M", "Calc", "out/T\x81\x5c/M/Calc.qef"},
    {"trail byte 0x7C in a group", "\x81\x7c", "Calc", "out/\x81\x7c/Calc.qef"},
    {"trail byte 0x5C in a name", "", "N\x81\x5c", "out/N\x81\x5c.qef"},
    {"look-alike solidus", "a/b", "Calc",
     "out/a\xa3\xaf"
     "b/Calc.qef"},
    {"every look-alike", "/|><:+*?\"=,", "Calc",
     "out/\xa3\xaf\xa3\xfc\xa1\xb5\xa1\xb4\xa3\xba\xa3\xab\xa3\xaa\xa3\xbf\xa1\xb0\xa3\xbd\xa3"
     "\xac/Calc.qef"},
    {"a real backslash beside a double-byte character", "\xb0\xa1\\x", "Calc", "out/\xb0\xa1/x/Calc.qef"},
    {"bytes invalid in GBK", "\xffz\x81\x7f", "N\xff\x81", "out/\xffz\x81\x7f/N\xff\x81.qef",
     kLinuxInvalidBytes},
    // After the solidus has its look-alike, the stray 0x81 pairs with the
    // look-alike's first byte and the vertical line is a trail byte.
    {"substitution row after row", "\x81/|", "Calc", "out/\x81\xa3\xaf|/Calc.qef", kLinuxInvalidBytes},
};

class GbkNames : public CodePage, public ::testing::WithParamInterface<GbkCase> {};

TEST_P(GbkNames, KeepTheirBytes) {
  const GbkCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function(c.name, "body", c.groupPath)});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, gbk(dir));
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(c.path));
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(pathExists(dir / c.path)) << testing::PrintToString(treePaths(snapshotTree(dir.path())));
  EXPECT_EQ(readFileBytes(dir / c.path), "body");
}

INSTANTIATE_TEST_SUITE_P(CodePage, GbkNames, ::testing::ValuesIn(kGbkCases), test::CaseName());

TEST_F(CodePage, GbkGroupWithTrailBackslashIsOneLevel) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "body",
                                          "\x81\x5c"
                                          "A;B")});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, gbk(dir));
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ::testing::ElementsAre("\x81\x5c"
                                                                           "A/",
                                                                           "\x81\x5c"
                                                                           "A/B/",
                                                                           "\x81\x5c"
                                                                           "A/B/Calc.qef"));
}

// Without a locale the code page is UTF-8: the same bytes read differently.
const GbkCase kUtf8Cases[] = {
    {"look-alike solidus in UTF-8", "a/b", "Calc",
     "out/a\xef\xbc\x8f"
     "b/Calc.qef"},
    {"0x5C after an invalid byte is a backslash",
     "\x81\x5c"
     "A",
     "Calc", "out/\x81/A/Calc.qef"},
    {"0x7C after an invalid byte is a vertical line", "\x81\x7c", "Calc", "out/\x81\xef\xbd\x9c/Calc.qef"},
};

class CLocaleNames : public ::testing::TestWithParam<GbkCase> {};

TEST_P(CLocaleNames, AreReadAsUtf8) {
  QUILL_ONLY_ON(System::kLinux, "UTF-8 as the code page of the C locale");
  const GbkCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function(c.name, "body", c.groupPath)});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(c.path));
  EXPECT_TRUE(pathExists(dir / c.path));
}

INSTANTIATE_TEST_SUITE_P(CodePageDefault, CLocaleNames, ::testing::ValuesIn(kUtf8Cases), test::CaseName());

}  // namespace
}  // namespace quill::e2e
