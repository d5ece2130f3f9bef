#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "composition/target_path.h"
#include "tests/support/case_table.h"
#include "tests/support/locale_probes.h"

namespace quill {
namespace {

FuncEntry entryNamed(const char* name, const char* groupPath) {
  FuncEntry entry{};
  entry.name = name;
  entry.groupPath = groupPath;
  return entry;
}

class TargetPathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

struct CompositionCase {
  const char* pathName;
  bool subDirs;
  const char* groupPath;
  const char* name;
  const char* path;
  const char* dir;
  bool contained;
};

const CompositionCase kCompositionCases[] = {
    {"out", false, "Tools;Math", "Calc", "out/Calc.qef", "out/", true},
    {"out", true, "", "Calc", "out/Calc.qef", "out/", true},
    {"out", true, nullptr, nullptr, "out/.qef", "out/", true},
    {"out", true, "Tools;Math", "Calc", "out/Tools/Math/Calc.qef", "out/Tools/Math/", true},
    {"out", true, "Tools;", "Calc", "out/Tools//Calc.qef", "out/Tools//", true},
    {"out", true, ";;A", "Calc", "out///A/Calc.qef", "out///A/", true},
    {"out/", false, "", "Calc", "out//Calc.qef", "out//", true},
    {"out", true, "A\\B", "Calc", "out/A/B/Calc.qef", "out/A/B/", true},
    {"out", false, "", "sub\\Calc", "out/sub/Calc.qef", "out/sub/", true},
    {"out", false, "", "a/b", "out/a/b.qef", "out/a/", true},
    {"out", false, "", "x:y", "out/x:y.qef", "out/", true},
    {"out", true, "Tools;..", "Calc", "out/Tools/../Calc.qef", "out/Tools/../", true},
    {"out", true, "Tools;..;..", "Calc", "out/Tools/../../Calc.qef", "out/Tools/../../", false},
    {"out", true, "..", "Calc", "out/../Calc.qef", "out/../", false},
    {"out", false, "", "../Calc", "out/../Calc.qef", "out/../", false},
    {"out", false, "", "..\\Calc", "out/../Calc.qef", "out/../", false},
    {"out", false, "", "../out/Calc", "out/../out/Calc.qef", "out/../out/", true},
    {"out", false, "", "../out2/Calc", "out/../out2/Calc.qef", "out/../out2/", false},
    {"", false, "", "Calc", "/Calc.qef", "/", false},
    {"/", false, "", "Calc", "//Calc.qef", "//", true},
    {"out", false, "", "/../../etc/x", "out//../../etc/x.qef", "out//../../etc/", false},
};

void PrintTo(const CompositionCase& c, std::ostream* os) {
  *os << "PathName \"" << c.pathName << "\"" << (c.subDirs ? " /d" : "") << ", group "
      << (c.groupPath ? c.groupPath : "(null)") << ", name " << (c.name ? c.name : "(null)");
}

class Composition : public ::testing::TestWithParam<CompositionCase> {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_P(Composition, ComposesPathDirectoryAndContainment) {
  const CompositionCase& c = GetParam();
  TargetPathComposer composer(c.pathName, c.subDirs, "/work/cwd");
  const TargetPath target = composer.composeTargetPath(entryNamed(c.name, c.groupPath));
  EXPECT_EQ(target.path, c.path);
  EXPECT_EQ(target.dir, c.dir);
  EXPECT_EQ(target.contained, c.contained);
}

INSTANTIATE_TEST_SUITE_P(Paths, Composition, ::testing::ValuesIn(kCompositionCases),
                         [](const ::testing::TestParamInfo<CompositionCase>& info) {
                           return test::caseName(std::string(info.param.path), info.index);
                         });

TEST_F(TargetPathTest, EveryReservedCharacterOfAGroupGetsItsLookAlike) {
  TargetPathComposer composer("o", true, "/w");
  const TargetPath target = composer.composeTargetPath(entryNamed("f", "/|><:+*?\"=,"));
  EXPECT_EQ(target.path,
            "o/\xEF\xBC\x8F\xEF\xBD\x9C\xE3\x80\x89\xE3\x80\x88\xEF\xBC\x9A\xEF\xBC\x8B\xEF\xBC\x8A"
            "\xEF\xBC\x9F\xE2\x80\x9C\xEF\xBC\x9D\xEF\xBC\x8C/f.qef");
  // The function name is never substituted.
  EXPECT_EQ(composer.composeTargetPath(entryNamed("a?b", "")).path, "o/a?b.qef");
}

// In a double-byte code page a byte that forms no character can pair with
// the first byte of a look-alike once a row has converted back, and so hide
// the next reserved character from its row; a shortcut must not change
// what row after row gives.
TEST(SubDirPart, RowsRunOneAfterAnotherInADoubleByteCodePage) {
  const test::MadeLocale& gbk = test::madeLocale("zh_CN", "GBK");
  if (!gbk.unavailable.empty()) GTEST_SKIP() << gbk.unavailable;
  const test::LocaleInForce inForce(gbk);
  ASSERT_TRUE(inForce.selected()) << gbk.name;
  const SubDirPartMaker maker;
  const struct {
    const char* groupPath;
    const char* part;
  } cases[] = {
      // 0x81 before "/" is no character; after row 1 it pairs with the
      // look-alike's first byte, and "|" becomes the trail of 0xAF 0x7C.
      {"\x81/|", "\x81\xA3\xAF|/"},
      {"a/|", "a\xA3\xAF\xA3\xFC/"},
      {"\x81\x7C;\x81\x5C", "\x81\x7C/\x81\x5C/"},  // whole characters with trail "|" and "\\"
      {"x\xFF:y", "x\xFF\xA3\xBAy/"},
  };
  // One maker for all rows, in this order: the rows are one case.
  for (const auto& c : cases) EXPECT_EQ(maker.subDirPartOf(c.groupPath), c.part) << c.groupPath;
}

}  // namespace
}  // namespace quill
