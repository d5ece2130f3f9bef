#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text_codec.h"
#include "quillpack/group_path.h"

namespace quill::pack {
namespace {

class GroupPathTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::selectCodePage(); }
};

// The look-alikes as code page 936 holds them, each a two-byte character.
const std::pair<char, const char*> kGbkLookAlikes[] = {
    {'/', "\xA3\xAF"}, {'|', "\xA3\xFC"}, {'>', "\xA1\xB5"}, {'<', "\xA1\xB4"},
    {':', "\xA3\xBA"}, {'+', "\xA3\xAB"}, {'*', "\xA3\xAA"}, {'?', "\xA3\xBF"},
    {'"', "\xA1\xB0"}, {'=', "\xA3\xBD"}, {',', "\xA3\xAC"},
};

TEST_F(GroupPathTest, RestoresSeparatorsAndReservedCharacters) {
  // A directory and the group path it gives.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Tools", "Tools"},
      {"Tools\\Math", "Tools;Math"},
      {"Tools\\\\Math\\", "Tools;;Math;"},
      // A slash, blanks and dots are no separator and stay as they are.
      {"a/b .x", "a/b .x"},
  };
  if (::GetACP() == 936) {
    for (const auto& [reserved, lookAlike] : kGbkLookAlikes) {
      cases.emplace_back(std::string("A") + lookAlike + "B", std::string("A") + reserved + "B");
    }
    // U+201D RIGHT DOUBLE QUOTATION MARK stands for nothing.
    cases.emplace_back("A\xA1\xB1", "A\xA1\xB1");
  } else if (::GetACP() == 1252) {
    // The code page holds U+201C (0x93) and U+201D (0x94) and none of the
    // other look-alikes: for those its fallback gave the plain character
    // when the directory was made, which stays as it is.
    cases.emplace_back(
        "A\x93"
        "B\\x\x94y",
        "A\"B;x\x94y");
  }
  for (const auto& [directory, groupPath] : cases) {
    EXPECT_EQ(groupPathFromDirectory(directory), groupPath) << directory;
  }
}

TEST_F(GroupPathTest, WorksOnCharactersOfADoubleByteCodePage) {
  if (::GetACP() != 936) GTEST_SKIP() << "needs the ANSI code page 936 (GBK); this one is " << ::GetACP();
  // Characters whose second byte has the value of "|" and of the backslash.
  EXPECT_EQ(groupPathFromDirectory("A\xA3\xAF"
                                   "B\\x\xA3\xBAy\\\x81\x7C\x81\x5C"),
            "A/B;x:y;\x81\x7C\x81\x5C");
}

}  // namespace
}  // namespace quill::pack
