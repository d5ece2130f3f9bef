#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace quill::platform {
namespace {

class TextCodecUtf8 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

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
  EXPECT_EQ(std::string(nl_langinfo(CODESET)), "UTF-8");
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
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
}

// UTF-8 in, UTF-8 out; a byte that forms no character makes the text one
// that does not convert.
TEST_F(TextCodecUtf8, ConvertsToUtf8OnlyWhatFormsCharacters) {
  EXPECT_EQ(toUtf8("I\xEF\xBC\x8FO").value_or("(none)"), "I\xEF\xBC\x8FO");
  EXPECT_EQ(toUtf8(std::string("a\0b", 3)).value_or("(none)"), std::string("a\0b", 3));
  EXPECT_EQ(toUtf8("\xF0\x9F\x98\x80").value_or("(none)"), "\xF0\x9F\x98\x80");
  for (const char* bytes : {"\x80", "a\xC3", "\xED\xB2\x80"}) EXPECT_FALSE(toUtf8(bytes)) << bytes;
}

TEST(TextCodec, CaseMappingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(asciiUpper("yes, \xC3\xA9 all"), "YES, \xC3\xA9 ALL");
  EXPECT_EQ(asciiLower("/DO \xC3\x89"), "/do \xC3\x89");
}

// Escaping in the code page of a locale, selected the way the tool selects
// it (through the environment), so that the ASCII shortcut is in force as in
// a real run.
class EscapeControlChars : public ::testing::Test {
 protected:
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };

  void TearDown() override {
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    selectCodePage();
  }

  // False, and the test skipped, when the locale is not there.
  static bool select(const char* locale, const char* codePage) {
    if (std::setlocale(LC_CTYPE, locale) == nullptr) return false;
    ::setenv("LC_ALL", locale, 1);
    selectCodePage();
    return std::string(nl_langinfo(CODESET)) == codePage;
  }

  static void expectShown(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(escapeControlChars(c.text), c.shown);
      // The pieces handed to a sink make up the same text.
      StringSink sink;
      escapeControlChars(c.text, sink);
      EXPECT_EQ(sink.text, c.shown);
    }
  }
};

TEST_F(EscapeControlChars, Utf8) {
  ASSERT_TRUE(select("C.UTF-8", "UTF-8"));
  expectShown({
      {"plain printable ASCII", "Calc (v2) ~/x.qef", "Calc (v2) ~/x.qef"},
      {"empty", "", ""},
      {"a window title", "\x1b]0;title\x07", "\\033]0;title\\007"},
      {"erase the line and go back", "\x1b[2K\r", "\\033[2K\\015"},
      {"backspace, tab, line break, DEL", "a\b\t\n\x7f", "a\\010\\011\\012\\177"},
      {"a zero byte", std::string("a\0b", 3), "a\\000b"},
      {"a backslash", "a\\033b", "a\\\\033b"},
      {"C1 controls, their edges", "\xc2\x80|\xc2\x9b[2J|\xc2\x9f", "\\302\\200|\\302\\233[2J|\\302\\237"},
      {"characters next to C1 stay", "\xc2\xa0\xc3\xa9 I\xef\xbc\x8fO \xe2\x80\xa8",
       "\xc2\xa0\xc3\xa9 I\xef\xbc\x8fO \xe2\x80\xa8"},
      {"bytes that begin no character", "\xff\x80z", "\\377\\200z"},
      {"a cut sequence at the end", "ok\xe2\x82", "ok\\342\\202"},
      {"a lead byte before ASCII", "\xc3(", "\\303("},
      {"an encoded surrogate", "\xed\xb2\x80", "\\355\\262\\200"},
  });
}

TEST_F(EscapeControlChars, Gbk) {
  if (!select("zh_CN.GBK", "GBK")) GTEST_SKIP() << "the locale zh_CN.GBK is not installed";
  expectShown({
      {"a trail byte with the value of a backslash",
       "\x81\x5c"
       "A",
       "\x81\x5c"
       "A"},
      {"a double-byte character before a control", "\xb0\xa1\x1b[2K", "\xb0\xa1\\033[2K"},
      {"a backslash of its own", "\xb0\xa1\\x", "\xb0\xa1\\\\x"},
      {"a lead byte with no valid trail", "\x81\x7f", "\\201\\177"},
      {"a cut character at the end", "a\x81", "a\\201"},
      {"a byte that is no character", "\xff", "\\377"},
  });
}

TEST_F(EscapeControlChars, Latin1) {
  // Made on the spot: few systems carry a Latin-1 locale.
  const test::TempDir locales;
  const std::string make =
      "localedef -i en_US -f ISO-8859-1 '" + (locales / "en_US.ISO-8859-1") + "' 2>/dev/null";
  const bool made = std::system(make.c_str()) == 0;
  ::setenv("LOCPATH", locales.path().c_str(), 1);
  if (!made || !select("en_US.ISO-8859-1", "ISO-8859-1"))
    GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1";
  expectShown({
      {"single-byte C1 controls", "\x80\x9b[2J\x9f", "\\200\\233[2J\\237"},
      {"letters above them stay", "\xa0\xe9\xff", "\xa0\xe9\xff"},
  });
  // Every byte is a character of Latin-1: each converts to UTF-8.
  EXPECT_EQ(toUtf8("\xe9\xff").value_or("(none)"), "\xC3\xA9\xC3\xBF");
}

}  // namespace
}  // namespace quill::platform
