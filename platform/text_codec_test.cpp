/*
 * Checks the text conversions under POSIX locales: bytes turned wide and narrow again, single
 * decoded values, the fallback for unrepresentable characters, and ASCII case mapping. LC_CTYPE
 * belongs to the whole process, so the cases that convert set their locale first.
 */
#include "text_codec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace quill::platform {
namespace {

class TextCodecUtf8 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

// ED B2 80 spells U+DC80, the very value that stands for a stray byte 0x80; decoded as a
// character, it would come back as that single byte.
const std::string kByteSequences[] = {
    "plain",
    "I\xEF\xBC\x8FO",        // a valid three-byte character
    "\x80\xFF\xC3",          // bytes that begin no character, a cut sequence
    std::string("a\0b", 3),  // an embedded zero byte
    "\xED\xB2\x80",          // an encoded surrogate, no valid character
    "\xC3\xA9\xE2\x82",      // valid then truncated
};

TEST_F(TextCodecUtf8, EveryByteSequenceComesBackUnchanged) {
  for (const std::string& bytes : kByteSequences) EXPECT_EQ(toNarrow(toWide(bytes)), bytes);
}

TEST(TextCodec, TheCLocaleSelectsUtf8AndKeepsEveryByte) {
  ::setenv("LC_ALL", "C", 1);
  selectCodePage();
  EXPECT_EQ(codePageName(), "UTF-8");
  for (const std::string& bytes : kByteSequences) EXPECT_EQ(toNarrow(toWide(bytes)), bytes);
  EXPECT_EQ(toWide("a\xEF\xBC\x8F\x80"), (std::wstring{L'a', 0xFF0F, static_cast<wchar_t>(0xDC80)}));
  ::unsetenv("LC_ALL");
}

TEST_F(TextCodecUtf8, InvalidBytesBecomeStandInsAndCharactersStayWhole) {
  EXPECT_EQ(toWide("\xEF\xBC\x8F"), std::wstring(1, 0xFF0F));
  EXPECT_EQ(toWide("a\x80"), (std::wstring{L'a', static_cast<wchar_t>(0xDC80)}));
}

TEST(TextCodec, UnrepresentableCharacterBecomesQuestionMark) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(toNarrow(std::wstring{L'a', static_cast<wchar_t>(0xFF0F), L'b'}), "a?b");
  // Cases run later in this process would otherwise inherit the C locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
}

TEST(TextCodec, CaseMappingTouchesOnlyAsciiLetters) {
  // C3 A9 and C3 89 are the two cases of one letter, yet both stay as they are.
  EXPECT_EQ(asciiUpper("yes, \xC3\xA9 all"), "YES, \xC3\xA9 ALL");
  EXPECT_EQ(asciiLower("/DO \xC3\x89"), "/do \xC3\x89");
}

}  // namespace
}  // namespace quill::platform
