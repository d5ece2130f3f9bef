#include <gtest/gtest.h>

#include <clocale>

#include "quillpack/group_path.h"

namespace quill::pack {
namespace {

TEST(GroupPathTest, RestoresSeparatorsAndReservedCharacters) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const struct {
    const char* directory;
    const char* groupPath;
  } kCases[] = {
      {"", ""},
      {"Tools", "Tools"},
      {"Tools/Math", "Tools;Math"},
      {"A\xEF\xBC\x8F"
       "B",
       "A/B"},  // U+FF0F FULLWIDTH SOLIDUS
      {"A\xEF\xBD\x9C"
       "B",
       "A|B"},  // U+FF5C FULLWIDTH VERTICAL LINE
      {"A\xE3\x80\x89"
       "B",
       "A>B"},  // U+3009 RIGHT ANGLE BRACKET
      {"A\xE3\x80\x88"
       "B",
       "A<B"},                    // U+3008 LEFT ANGLE BRACKET
      {"x\xEF\xBC\x9Ay", "x:y"},  // U+FF1A FULLWIDTH COLON
      {"A\xEF\xBC\x8B"
       "B",
       "A+B"},  // U+FF0B FULLWIDTH PLUS SIGN
      {"A\xEF\xBC\x8A"
       "B",
       "A*B"},  // U+FF0A FULLWIDTH ASTERISK
      {"A\xEF\xBC\x9F"
       "B",
       "A?B"},  // U+FF1F FULLWIDTH QUESTION MARK
      {"A\xE2\x80\x9C"
       "B",
       "A\"B"},  // U+201C LEFT DOUBLE QUOTATION MARK
      {"A\xEF\xBC\x9D"
       "B",
       "A=B"},  // U+FF1D FULLWIDTH EQUALS SIGN
      {"A\xEF\xBC\x8C"
       "B",
       "A,B"},  // U+FF0C FULLWIDTH COMMA
      // Other characters, a backslash, blanks and dots, and bytes that are
      // no character stay as they are.
      {"\xE2\x80\x9D\\ .x/\x80\xFF", "\xE2\x80\x9D\\ .x;\x80\xFF"},
  };
  for (const auto& c : kCases) EXPECT_EQ(groupPathFromDirectory(c.directory), c.groupPath) << c.directory;
}

TEST(GroupPathTest, WorksOnCharactersOfADoubleByteCodePage) {
  if (std::setlocale(LC_CTYPE, "zh_CN.GBK") == nullptr && std::setlocale(LC_CTYPE, "zh_CN.gbk") == nullptr) {
    GTEST_SKIP() << "no GBK locale";
  }
  // U+FF0F and U+FF1A in GBK, and characters whose second byte has the
  // value of "|" and of the backslash.
  EXPECT_EQ(groupPathFromDirectory("A\xA3\xAF"
                                   "B/x\xA3\xBAy/\x81\x7C\x81\x5C"),
            "A/B;x:y;\x81\x7C\x81\x5C");
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace
}  // namespace quill::pack
