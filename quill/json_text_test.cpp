#include "quill/json_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quill::cli {
namespace {

TEST(JsonText, EscapesWhatJsonStringsMayNotHold) {
  EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(jsonString("\n\t\r\b\f\x01\x1f"), "\"\\n\\t\\r\\b\\f\\u0001\\u001f\"");
  EXPECT_EQ(jsonString(std::string("\0", 1)), "\"\\u0000\"");
  EXPECT_EQ(jsonString("I\xEF\xBC\x8FO \x7f"), "\"I\xEF\xBC\x8FO \x7f\"");
}

// In UTF-8, a text with a byte that begins no character keeps every byte
// in the hexadecimal form.
TEST(JsonText, WritesATextThatDoesNotConvertAsItsBytes) {
#if defined(_WIN32)
  GTEST_SKIP() << "the code page is the system's ANSI one; the end-to-end tests show it there";
#endif
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(jsonText("Calc"), "\"Calc\"");
  EXPECT_EQ(jsonText("\xC8\xA5"), "\"\xC8\xA5\"");
  EXPECT_EQ(jsonText("a\xFF\x00"), "{\"hex\":\"61ff\"}");
  EXPECT_EQ(jsonText(std::string("\xC3\x28\x00z", 4)), "{\"hex\":\"c328007a\"}");
}

}  // namespace
}  // namespace quill::cli
