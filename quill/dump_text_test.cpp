/*
 * Checks the dump's text form in three steps: which bytes count as plain text, how a single value
 * is quoted, and how a whole entry reads. The plain-text cases share one struct but run in two
 * suites, one expecting true and the other false. The entry cases carry their complete expected
 * output, so a change of a single byte in the format fails here.
 */
#include "quill/dump_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/case_table.h"

namespace quill::cli {
namespace {

struct TextCase {
  const char* what;
  // Carries its own length, so a case can hold a zero byte. The literal "a\0b" needs the explicit
  // 3, as it would otherwise end after "a".
  std::string bytes;
};
QUILL_PRINTS_AS_ITS_WHAT(TextCase)

class PlainText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainText, IsWhatATextDiffTakes) { EXPECT_TRUE(isPlainText(GetParam().bytes)); }

INSTANTIATE_TEST_SUITE_P(Texts, PlainText,
                         ::testing::Values(TextCase{"empty", ""},
                                           TextCase{"tab, CR LF and form feed", "a\tb\r\nc\f"},
                                           TextCase{"a three-byte character", "I\xEF\xBC\x8FO"},
                                           TextCase{"a four-byte character", "\xF0\x9F\x98\x80"}),
                         test::CaseName());

class NotPlainText : public ::testing::TestWithParam<TextCase> {};

TEST_P(NotPlainText, IsWhatATextDiffChokesOn) { EXPECT_FALSE(isPlainText(GetParam().bytes)); }

// The multi-byte cases each break a different rule: C2 9B is valid UTF-8 but encodes the control
// U+009B, C0 AF spends two bytes on U+002F, ED A0 80 would be U+D800, F4 90 80 80 would be
// U+110000, and E2 82 lacks its third byte.
INSTANTIATE_TEST_SUITE_P(Texts, NotPlainText,
                         ::testing::Values(TextCase{"a zero byte", std::string("a\0b", 3)},
                                           TextCase{"an escape sequence", "\x1b[2J"}, TextCase{"DEL", "\x7f"},
                                           TextCase{"a C1 control", "\xC2\x9B"},
                                           TextCase{"Latin-1", "\xE9t\xE9"},
                                           TextCase{"an overlong slash", "\xC0\xAF"},
                                           TextCase{"an encoded surrogate", "\xED\xA0\x80"},
                                           TextCase{"past U+10FFFF", "\xF4\x90\x80\x80"},
                                           TextCase{"a cut character", "\xE2\x82"}),
                         test::CaseName());

TEST(DumpText, QuotesValuesSoThatEveryByteShows) {
  EXPECT_EQ(quotedValue(std::nullopt), "null");
  EXPECT_EQ(quotedValue(""), "\"\"");
  EXPECT_EQ(quotedValue("Tools;Math"), "\"Tools;Math\"");
  EXPECT_EQ(quotedValue("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // The length 4 keeps the zero byte and the FF behind it in the value. Three of the four bytes
  // come out as \xHH, with upper-case digits.
  EXPECT_EQ(quotedValue(std::string("x\n\0\xFF", 4)), "\"x\\x0A\\x00\\xFF\"");
  EXPECT_EQ(quotedValue("I\xEF\xBC\x8FO"), "\"I\xEF\xBC\x8FO\"");
}

struct EntryCase {
  const char* what;
  // Nothing stands for NULL and differs from an empty text: a NULL source has the size null, an
  // empty one 0. The views point at literals, which outlive the tests.
  std::optional<std::string_view> group, name, modified, source;
  std::string expected;
};
QUILL_PRINTS_AS_ITS_WHAT(EntryCase)

const EntryCase kEntryCases[] = {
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

class DumpEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DumpEntry, WritesAHeaderLineAndTheSourceInItsForm) {
  const EntryCase& c = GetParam();
  // The position is the same for all cases, so each expected text begins with "=== 7 ".
  EXPECT_EQ(dumpEntry(7, c.group, c.name, c.modified, c.source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, DumpEntry, ::testing::ValuesIn(kEntryCases), test::CaseName());

}  // namespace
}  // namespace quill::cli
