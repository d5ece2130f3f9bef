#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// The cases below hold in the code page they run in; a run meant for one
// code page names it in QUILL_EXPECTED_CODE_PAGE, so that a locale the
// system did not take cannot pass unseen as another code page's run.
TEST(TextCodec, RunsInTheExpectedCodePage) {
  const char* expected = std::getenv("QUILL_EXPECTED_CODE_PAGE");
  if (expected == nullptr) GTEST_SKIP() << "QUILL_EXPECTED_CODE_PAGE is not set";
  EXPECT_EQ(std::to_string(::GetACP()), expected);
}

// The conversions are the system's own for its ANSI code page; these cases
// hold in the code pages the tests run in (1252, and 936 for Chinese).
TEST(TextCodec, ConvertsInTheAnsiCodePage) {
  selectCodePage();
  EXPECT_EQ(toWide("plain"), L"plain");
  EXPECT_EQ(toNarrow(L"plain"), "plain");
  if (::GetACP() == 1252) {
    EXPECT_EQ(toWide("\xE9"), std::wstring(1, 0x00E9));
    EXPECT_EQ(toNarrow(std::wstring(1, 0x00E9)), "\xE9");
  }
  if (::GetACP() == 936) {
    EXPECT_EQ(toWide("\xA3\xAF"), std::wstring(1, 0xFF0F));  // FULLWIDTH SOLIDUS
    EXPECT_EQ(toNarrow(std::wstring(1, 0xFF0F)), "\xA3\xAF");
  }
}

TEST(TextCodec, EscapesTheControlsOfTheCodePage) {
  selectCodePage();
  EXPECT_EQ(escapeControlChars("a\x1b[2K\r"), "a\\033[2K\\015");
  // The backslash separates directories here: a path is shown as it is.
  EXPECT_EQ(escapeControlChars("C:\\out\\Math\\Calc.qef"), "C:\\out\\Math\\Calc.qef");
  EXPECT_EQ(escapeControlChars("C:\\out\\\x1b[2K.qef"), "C:\\out\\\\033[2K.qef");
  if (::GetACP() == 1252) {
    // 0x9B is a printable character in code page 1252, no control.
    EXPECT_EQ(escapeControlChars("\x9B"), "\x9B");
  }
  if (::GetACP() == 936) {
    // A whole double-byte character stays, also with a trail byte "\".
    EXPECT_EQ(escapeControlChars("\x81\x5C"), "\x81\x5C");
    EXPECT_EQ(escapeControlChars("\x81"), "\\201");
  }
}

// SQLite's names on Windows, whatever the code page.
TEST(TextCodec, ConvertsBetweenUtf8AndUtf16) {
  EXPECT_EQ(wideOfUtf8(""), L"");
  EXPECT_EQ(wideOfUtf8("C:\\I\xEF\xBC\x8FO\\\xF0\x9F\x98\x80.qfl"), L"C:\\I\uFF0FO\\\U0001F600.qfl");
  EXPECT_EQ(utf8Of(L"C:\\I\uFF0FO\\\U0001F600.qfl"), "C:\\I\xEF\xBC\x8FO\\\xF0\x9F\x98\x80.qfl");
  EXPECT_EQ(utf8Of(L""), "");
}

}  // namespace
}  // namespace quill::platform
