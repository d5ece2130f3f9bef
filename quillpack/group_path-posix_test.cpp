/*
 * Checks on POSIX systems that a directory path turns back into the group path it came from, with
 * "/" parting the levels. The table runs in a UTF-8 locale and the last test in GBK, because the
 * conversion decodes its input by the locale in force.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "quillpack/group_path.h"
#include "tests/support/case_table.h"
#include "tests/support/locale_probes.h"

namespace quill::pack {
namespace {

struct GroupPathCase {
  const char* what;
  // A literal is split before a "B" that follows a hex escape, since the compiler would read the
  // letter as one more hex digit. A "y" is no hex digit and needs no split.
  const char* directory;
  const char* groupPath;
};
QUILL_PRINTS_AS_ITS_WHAT(GroupPathCase)

const GroupPathCase kGroupPathCases[] = {
    {"no directory", "", ""},
    {"one level", "Tools", "Tools"},
    {"two levels", "Tools/Math", "Tools;Math"},
    {"U+FF0F FULLWIDTH SOLIDUS",
     "A\xEF\xBC\x8F"
     "B",
     "A/B"},
    {"U+FF5C FULLWIDTH VERTICAL LINE",
     "A\xEF\xBD\x9C"
     "B",
     "A|B"},
    {"U+3009 RIGHT ANGLE BRACKET",
     "A\xE3\x80\x89"
     "B",
     "A>B"},
    {"U+3008 LEFT ANGLE BRACKET",
     "A\xE3\x80\x88"
     "B",
     "A<B"},
    {"U+FF1A FULLWIDTH COLON", "x\xEF\xBC\x9Ay", "x:y"},
    {"U+FF0B FULLWIDTH PLUS SIGN",
     "A\xEF\xBC\x8B"
     "B",
     "A+B"},
    {"U+FF0A FULLWIDTH ASTERISK",
     "A\xEF\xBC\x8A"
     "B",
     "A*B"},
    {"U+FF1F FULLWIDTH QUESTION MARK",
     "A\xEF\xBC\x9F"
     "B",
     "A?B"},
    {"U+201C LEFT DOUBLE QUOTATION MARK",
     "A\xE2\x80\x9C"
     "B",
     "A\"B"},
    {"U+FF1D FULLWIDTH EQUALS SIGN",
     "A\xEF\xBC\x9D"
     "B",
     "A=B"},
    {"U+FF0C FULLWIDTH COMMA",
     "A\xEF\xBC\x8C"
     "B",
     "A,B"},
    // Other characters, a backslash, blanks and dots, and bytes that are no
    // character stay as they are.
    {"other characters and bytes stay", "\xE2\x80\x9D\\ .x/\x80\xFF", "\xE2\x80\x9D\\ .x;\x80\xFF"},
};

class GroupPathFromDirectory : public ::testing::TestWithParam<GroupPathCase> {
 protected:
  // Must come before the conversion: in the plain "C" locale the UTF-8 bytes would not decode to
  // the look-alikes. A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_P(GroupPathFromDirectory, RestoresSeparatorsAndReservedCharacters) {
  EXPECT_EQ(groupPathFromDirectory(GetParam().directory), GetParam().groupPath);
}

INSTANTIATE_TEST_SUITE_P(Directories, GroupPathFromDirectory, ::testing::ValuesIn(kGroupPathCases),
                         test::CaseName());

TEST(GroupPathTest, WorksOnCharactersOfADoubleByteCodePage) {
  const test::MadeLocale& gbk = test::madeLocale("zh_CN", "GBK");
  // The locale may not be available on the machine, which skips the test instead of failing it.
  if (!gbk.unavailable.empty()) GTEST_SKIP() << gbk.unavailable;
  // A named object, so that it lives until the end of the test; a temporary would be gone before
  // the conversion below.
  const test::LocaleInForce inForce(gbk);
  ASSERT_TRUE(inForce.selected()) << gbk.name;
  // U+FF0F and U+FF1A in GBK, and characters whose second byte has the
  // value of "|" and of the backslash.
  EXPECT_EQ(groupPathFromDirectory("A\xA3\xAF"
                                   "B/x\xA3\xBAy/\x81\x7C\x81\x5C"),
            "A/B;x:y;\x81\x7C\x81\x5C");
}

}  // namespace
}  // namespace quill::pack
