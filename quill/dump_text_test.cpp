#include "quill/dump_text.h"

#include <gtest/gtest.h>

namespace quill::cli {
namespace {

TEST(DumpText, TellsPlainTextFromWhatATextDiffChokesOn) {
  for (const char* plain : {"", "a\tb\r\nc\f", "I\xEF\xBC\x8FO", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(isPlainText(plain)) << plain;
  for (const std::string& bytes :
       {std::string("a\0b", 3), std::string("\x1b[2J"), std::string("\x7f"), std::string("\xC2\x9B"),
        std::string("\xE9t\xE9"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
        std::string("\xF4\x90\x80\x80"), std::string("\xE2\x82")})
    EXPECT_FALSE(isPlainText(bytes)) << bytes;
}

TEST(DumpText, QuotesValuesSoThatEveryByteShows) {
  EXPECT_EQ(quotedValue(std::nullopt), "null");
  EXPECT_EQ(quotedValue(""), "\"\"");
  EXPECT_EQ(quotedValue("Tools;Math"), "\"Tools;Math\"");
  EXPECT_EQ(quotedValue("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quotedValue(std::string("x\n\0\xFF", 4)), "\"x\\x0A\\x00\\xFF\"");
  EXPECT_EQ(quotedValue("I\xEF\xBC\x8FO"), "\"I\xEF\xBC\x8FO\"");
}

TEST(DumpText, WritesAHeaderLineAndTheSourceInItsForm) {
  const struct {
    const char* what;
    std::optional<std::string_view> group, name, modified, source;
    std::string expected;
  } cases[] = {
      {"a text source", "Math", "Calc", "2021-03-04 09:15:51.700", std::string_view("x = 1\n"),
       "=== 7 \"Math\" \"Calc\" \"2021-03-04 09:15:51.700\" 6 text\nx = 1\n"},
      {"no line feed at the end", "", "F", std::nullopt, std::string_view("end"),
       "=== 7 \"\" \"F\" null 3 text\nend\n\\ No newline at end of source\n"},
      {"NULL texts", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "=== 7 null null null null text\n"},
      {"an empty source", "", "E", "", std::string_view(""), "=== 7 \"\" \"E\" \"\" 0 text\n"},
      {"zero bytes, a backslash and Latin-1", "", "B", std::nullopt, std::string_view("a\0b\\\n\xE9\n", 7),
       "=== 7 \"\" \"B\" null 7 escaped\na\\x00b\\\\\n\\xE9\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dumpEntry(7, c.group, c.name, c.modified, c.source), c.expected) << c.what;
}

}  // namespace
}  // namespace quill::cli
