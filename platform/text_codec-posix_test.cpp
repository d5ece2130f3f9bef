/*
 * Checks the conversions between code page bytes, wide text and UTF-8, and the escaping of control
 * characters, in real C library locales. The results depend on two pieces of process-wide state:
 * the LC_CTYPE locale, and the ASCII shortcut flag that selectCodePage works out for it. Tests
 * that call setlocale directly change only the locale; those that set LC_ALL and then call
 * selectCodePage change both, in that order because selectCodePage reads the environment. The
 * escape fixtures run one check over UTF-8, GBK and Latin-1, where the same byte value can be a
 * character, part of one or a control.
 */
#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/text_codec.h"
#include "tests/support/case_table.h"
#include "tests/support/locale_probes.h"

namespace quill::platform {
namespace {

class TextCodecUtf8 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

struct ByteSequence {
  const char* what;
  std::string bytes;
};
QUILL_PRINTS_AS_ITS_WHAT(ByteSequence)

const ByteSequence kByteSequences[] = {
    {"plain", "plain"},
    {"a valid three-byte character", "I\xEF\xBC\x8FO"},
    {"bytes that begin no character, a cut sequence", "\x80\xFF\xC3"},
    {"an embedded zero byte", std::string("a\0b", 3)},
    {"an encoded surrogate, no valid character", "\xED\xB2\x80"},
    {"valid then truncated", "\xC3\xA9\xE2\x82"},
};

// Every sequence of bytes comes back unchanged from the wide form, in a
// UTF-8 locale and in the C locale, which the tool takes as UTF-8.
class ByteSequenceRoundTrip : public ::testing::TestWithParam<ByteSequence> {
 protected:
  // Without this, LC_ALL would still decide the code page at the next selectCodePage call of a
  // later test.
  void TearDown() override { ::unsetenv("LC_ALL"); }
};

TEST_P(ByteSequenceRoundTrip, InAUtf8Locale) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(toNarrow(toWide(GetParam().bytes)), GetParam().bytes);
}

TEST_P(ByteSequenceRoundTrip, InTheCLocale) {
  ::setenv("LC_ALL", "C", 1);
  selectCodePage();
  EXPECT_EQ(toNarrow(toWide(GetParam().bytes)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ByteSequenceRoundTrip, ::testing::ValuesIn(kByteSequences),
                         test::CaseName());

TEST(TextCodec, TheCLocaleSelectsUtf8) {
  ::setenv("LC_ALL", "C", 1);
  selectCodePage();
  EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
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
  // Puts UTF-8 back, as the locale outlives the test.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
}

// UTF-8 in, UTF-8 out; a byte that forms no character makes the text one
// that does not convert.
TEST_F(TextCodecUtf8, ConvertsToUtf8OnlyWhatFormsCharacters) {
  EXPECT_EQ(toUtf8("I\xEF\xBC\x8FO").value_or("(none)"), "I\xEF\xBC\x8FO");
  EXPECT_EQ(toUtf8(std::string("a\0b", 3)).value_or("(none)"), std::string("a\0b", 3));
  // This four-byte character, U+1F600, needs a wchar_t that holds a whole code point, as toUtf8
  // passes each one on as a character of its own.
  EXPECT_EQ(toUtf8("\xF0\x9F\x98\x80").value_or("(none)"), "\xF0\x9F\x98\x80");
}

class NoUtf8 : public ::testing::TestWithParam<ByteSequence> {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_P(NoUtf8, ComesOfATextWithAByteThatFormsNoCharacter) { EXPECT_FALSE(toUtf8(GetParam().bytes)); }

INSTANTIATE_TEST_SUITE_P(Sequences, NoUtf8,
                         ::testing::Values(ByteSequence{"a byte that begins no character", "\x80"},
                                           ByteSequence{"a cut sequence", "a\xC3"},
                                           ByteSequence{"an encoded surrogate", "\xED\xB2\x80"}),
                         test::CaseName());

TEST(TextCodec, CaseMappingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(asciiUpper("yes, \xC3\xA9 all"), "YES, \xC3\xA9 ALL");
  EXPECT_EQ(asciiLower("/DO \xC3\x89"), "/do \xC3\x89");
}

// Escaping in the code page of a locale, selected the way the tool selects
// it (through the environment), so that the ASCII shortcut is in force as in
// a real run.
struct EscapeCase {
  const char* what;
  std::string text;
  std::string shown;
};
QUILL_PRINTS_AS_ITS_WHAT(EscapeCase)

class EscapeControlChars : public ::testing::TestWithParam<EscapeCase> {
 protected:
  void TearDown() override {
    // The made locale ends first, then LC_ALL goes, and selectCodePage comes last because it reads
    // the environment that the steps before it leave.
    inForce_.reset();
    ::unsetenv("LC_ALL");
    selectCodePage();
  }

  // Selects the code page of the locale that LC_ALL names, as the tool
  // does; the test fails when it is not `codeSet`.
  static void selectAs(const char* codeSet) {
    selectCodePage();
    // A failed ASSERT leaves only this function. The fixtures reach it as the last step of SetUp,
    // and gtest then skips the test body.
    ASSERT_EQ(std::string(nl_langinfo(CODESET)), codeSet);
  }

  // The made locale `locale` in force; the test is skipped when it could
  // not be made.
  void selectMade(const test::MadeLocale& locale, const char* codeSet) {
    if (!locale.unavailable.empty()) GTEST_SKIP() << locale.unavailable;
    inForce_.emplace(locale);
    ASSERT_TRUE(inForce_->selected()) << locale.name;
    selectAs(codeSet);
  }

  static void expectShown(const EscapeCase& c) {
    EXPECT_EQ(escapeControlChars(c.text), c.shown);
    // The pieces handed to a sink make up the same text.
    StringSink sink;
    escapeControlChars(c.text, sink);
    EXPECT_EQ(sink.text, c.shown);
  }

 private:
  std::optional<test::LocaleInForce> inForce_;
};

class EscapeInUtf8 : public EscapeControlChars {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    selectAs("UTF-8");
  }
};

TEST_P(EscapeInUtf8, ShowsTheControlsAndKeepsTheCharacters) { expectShown(GetParam()); }

// An escaped byte is a backslash and three octal digits, as 0x1B gives \033, and a real backslash
// is doubled so that the two cannot be confused. C1 controls are U+0080 to U+009F, here two bytes
// each: C2 9B gives \302\233, while C2 A0, just past the range, stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeInUtf8,
    ::testing::Values(EscapeCase{"plain printable ASCII", "Calc (v2) ~/x.qef", "Calc (v2) ~/x.qef"},
                      EscapeCase{"empty", "", ""},
                      EscapeCase{"a window title", "\x1b]0;title\x07", "\\033]0;title\\007"},
                      EscapeCase{"erase the line and go back", "\x1b[2K\r", "\\033[2K\\015"},
                      EscapeCase{"backspace, tab, line break, DEL", "a\b\t\n\x7f", "a\\010\\011\\012\\177"},
                      EscapeCase{"a zero byte", std::string("a\0b", 3), "a\\000b"},
                      EscapeCase{"a backslash", "a\\033b", "a\\\\033b"},
                      EscapeCase{"C1 controls, their edges", "\xc2\x80|\xc2\x9b[2J|\xc2\x9f",
                                 "\\302\\200|\\302\\233[2J|\\302\\237"},
                      EscapeCase{"characters next to C1 stay", "\xc2\xa0\xc3\xa9 I\xef\xbc\x8fO \xe2\x80\xa8",
                                 "\xc2\xa0\xc3\xa9 I\xef\xbc\x8fO \xe2\x80\xa8"},
                      EscapeCase{"bytes that begin no character", "\xff\x80z", "\\377\\200z"},
                      EscapeCase{"a cut sequence at the end", "ok\xe2\x82", "ok\\342\\202"},
                      EscapeCase{"a lead byte before ASCII", "\xc3(", "\\303("},
                      EscapeCase{"an encoded surrogate", "\xed\xb2\x80", "\\355\\262\\200"}),
    test::CaseName());

class EscapeInGbk : public EscapeControlChars {
 protected:
  void SetUp() override { selectMade(test::madeLocale("zh_CN", "GBK"), "GBK"); }
};

TEST_P(EscapeInGbk, ShowsTheControlsAndKeepsTheCharacters) { expectShown(GetParam()); }

// In 81 5C the second byte has the value of a backslash but belongs to the character, so it is not
// doubled; a scan byte by byte would break it. 7F cannot follow 81, so 81 is escaped alone and the
// scan goes on at 7F, giving \201 and \177.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeInGbk,
    ::testing::Values(EscapeCase{"a trail byte with the value of a backslash",
                                 "\x81\x5c"
                                 "A",
                                 "\x81\x5c"
                                 "A"},
                      EscapeCase{"a double-byte character before a control", "\xb0\xa1\x1b[2K",
                                 "\xb0\xa1\\033[2K"},
                      EscapeCase{"a backslash of its own", "\xb0\xa1\\x", "\xb0\xa1\\\\x"},
                      EscapeCase{"a lead byte with no valid trail", "\x81\x7f", "\\201\\177"},
                      EscapeCase{"a cut character at the end", "a\x81", "a\\201"},
                      EscapeCase{"a byte that is no character", "\xff", "\\377"}),
    test::CaseName());

// Few systems carry a Latin-1 locale; it is made for the test.
class EscapeInLatin1 : public EscapeControlChars {
 protected:
  void SetUp() override { selectMade(test::madeLocale("en_US", "ISO-8859-1"), "ISO-8859-1"); }
};

TEST_P(EscapeInLatin1, ShowsTheControlsAndKeepsTheCharacters) { expectShown(GetParam()); }

// Here a C1 control is a single byte, 80 to 9F, so 9B gives one escape, \233; A0 is the first
// value above them that stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeInLatin1,
    ::testing::Values(EscapeCase{"single-byte C1 controls", "\x80\x9b[2J\x9f", "\\200\\233[2J\\237"},
                      EscapeCase{"letters above them stay", "\xa0\xe9\xff", "\xa0\xe9\xff"}),
    test::CaseName());

// Every byte is a character of Latin-1: each converts to UTF-8.
TEST_F(EscapeInLatin1, EveryByteConvertsToUtf8) {
  // E9 is U+00E9, which takes the two bytes C3 A9, and FF is U+00FF, which takes C3 BF.
  EXPECT_EQ(toUtf8("\xe9\xff").value_or("(none)"), "\xC3\xA9\xC3\xBF");
}

}  // namespace
}  // namespace quill::platform
