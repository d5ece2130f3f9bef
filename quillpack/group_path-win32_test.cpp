#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "quillpack/group_path.h"
#include "tests/support/case_table.h"
#include "tests/support/locale_probes.h"

namespace quill::pack {
namespace {

class GroupPathTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::selectCodePage(); }
};

struct LookAlike {
  char reserved;
  const char* gbk;  // as code page 936 holds it, a two-byte character
  const char* what;
};

const LookAlike kGbkLookAlikes[] = {
    {'/', "\xA3\xAF", "a slash"},
    {'|', "\xA3\xFC", "a vertical line"},
    {'>', "\xA1\xB5", "a greater-than sign"},
    {'<', "\xA1\xB4", "a less-than sign"},
    {':', "\xA3\xBA", "a colon"},
    {'+', "\xA3\xAB", "a plus sign"},
    {'*', "\xA3\xAA", "an asterisk"},
    {'?', "\xA3\xBF", "a question mark"},
    {'"', "\xA1\xB0", "a quotation mark"},
    {'=', "\xA3\xBD", "an equals sign"},
    {',', "\xA3\xAC", "a comma"},
};

// A directory and the group path it gives, in every ANSI code page or in
// the one named (the case is skipped in the others).
struct GroupPathCase {
  std::string what;
  std::string directory;
  std::string groupPath;
  unsigned codePage = 0;  // 0: every code page
};
QUILL_PRINTS_AS_ITS_WHAT(GroupPathCase)

std::vector<GroupPathCase> groupPathCases() {
  std::vector<GroupPathCase> cases = {
      {"no directory", "", ""},
      {"one level", "Tools", "Tools"},
      {"two levels", "Tools\\Math", "Tools;Math"},
      {"empty levels", "Tools\\\\Math\\", "Tools;;Math;"},
      // A slash, blanks and dots are no separator and stay as they are.
      {"a slash, a blank and a dot", "a/b .x", "a/b .x"},
  };
  for (const LookAlike& c : kGbkLookAlikes) {
    cases.push_back({std::string("the look-alike of ") + c.what + " in GBK", std::string("A") + c.gbk + "B",
                     std::string("A") + c.reserved + "B", 936});
  }
  // U+201D RIGHT DOUBLE QUOTATION MARK stands for nothing.
  cases.push_back({"a right double quotation mark in GBK", "A\xA1\xB1", "A\xA1\xB1", 936});
  // The code page holds U+201C (0x93) and U+201D (0x94) and none of the
  // other look-alikes: for those its fallback gave the plain character when
  // the directory was made, which stays as it is.
  cases.push_back({"the double quotation marks of code page 1252",
                   "A\x93"
                   "B\\x\x94y",
                   "A\"B;x\x94y", 1252});
  return cases;
}

class GroupPathFromDirectory : public GroupPathTest, public ::testing::WithParamInterface<GroupPathCase> {};

TEST_P(GroupPathFromDirectory, RestoresSeparatorsAndReservedCharacters) {
  const GroupPathCase& c = GetParam();
  if (c.codePage != 0) {
    const std::string why = test::codePageUnavailable(c.codePage);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  EXPECT_EQ(groupPathFromDirectory(c.directory), c.groupPath);
}

INSTANTIATE_TEST_SUITE_P(Directories, GroupPathFromDirectory, ::testing::ValuesIn(groupPathCases()),
                         test::CaseName());

TEST_F(GroupPathTest, WorksOnCharactersOfADoubleByteCodePage) {
  if (const std::string why = test::codePageUnavailable(936); !why.empty()) GTEST_SKIP() << why;
  // Characters whose second byte has the value of "|" and of the backslash.
  EXPECT_EQ(groupPathFromDirectory("A\xA3\xAF"
                                   "B\\x\xA3\xBAy\\\x81\x7C\x81\x5C"),
            "A/B;x:y;\x81\x7C\x81\x5C");
}

}  // namespace
}  // namespace quill::pack
