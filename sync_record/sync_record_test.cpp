/*
 * Checks the record's text from its smallest part up: single fields, then paths, then whole
 * records, and last the contents that parseSyncRecord must refuse. The tables feed parameterised
 * tests, one test a row, so a new case needs only a new row. Written text is compared with exact
 * bytes as well as read back, since a writer and a reader wrong in the same way would still agree
 * with each other.
 */
#include "sync_record/sync_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>

#include "common/failure.h"
#include "tests/support/case_table.h"
#include "tests/support/expect_failure.h"

namespace quill::sync {
namespace {

using quill::test::RaisesFailure;

// Any 64 lower-case hexadecimal digits pass as a digest. This stands above kLine and
// kMalformedCases because they are built from it at start-up, and objects in one source file are
// initialised in the order they are defined.
const std::string kDigest(64, 'a');

// The counter is an int because a char could not reach 256 and end the loop.
std::string allBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

struct EscapeCase {
  std::optional<std::string> text;
  std::string field;
};

// NULL gives "\N" and the text "\N" gives "\\N", a pair that must not collide. The row of control
// bytes passes its length, 4, because the literal alone would end at its leading zero byte.
const EscapeCase kEscapeCases[] = {
    {std::nullopt, "\\N"},
    {"", ""},
    {"N", "N"},
    {"\\N", "\\\\N"},
    {"Tools;Math", "Tools;Math"},
    {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
    {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
    {"\xc8\xa5\xff", "\xc8\xa5\xff"},
};

// Shown by the field it gives, not by the bytes of its members.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << testing::PrintToString(c.field); }

class RecordTextEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(RecordTextEscape, EscapesAndReadsBackTheSame) {
  EXPECT_EQ(escapeRecordText(GetParam().text), GetParam().field);
  // Starts with a value, so that the NULL row passes only if unescapeRecordText clears it.
  std::optional<std::string> back = "something";
  ASSERT_TRUE(unescapeRecordText(GetParam().field, back));
  EXPECT_EQ(back, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(SyncRecord, RecordTextEscape, testing::ValuesIn(kEscapeCases));

TEST(SyncRecordText, EveryByteSurvivesAndNoFieldHoldsAControlByte) {
  const std::string field = escapeRecordText(allBytes());
  // Bytes from 0x80 up stay as they are in a field, hence the cast: where char is signed they are
  // negative and would count as below 0x20.
  for (const char c : field) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f);
  std::optional<std::string> back;
  ASSERT_TRUE(unescapeRecordText(field, back));
  EXPECT_EQ(back, allBytes());
}

struct RefusedField {
  const char* what;
  const char* field;
};
QUILL_PRINTS_AS_ITS_WHAT(RefusedField)

// A "\N" that is not the whole field is an unknown escape.
const RefusedField kRefusedFields[] = {
    {"a backslash alone", "\\"},
    {"a backslash at the end", "a\\"},
    {"an unknown escape", "\\q"},
    {"an x escape without digits", "\\x"},
    {"an x escape with one digit", "\\x1"},
    {"an x escape with a letter past F", "\\x1g"},
    {"an x escape of a byte that needs none", "\\xAB"},
    {"a tab as it is", "a\tb"},
    {"two NULL marks", "\\N\\N"},
    {"a NULL mark after text", "x\\N"},
};

class RecordTextRefused : public testing::TestWithParam<RefusedField> {};

TEST_P(RecordTextRefused, IsWhatNoTextGives) {
  std::optional<std::string> back;
  EXPECT_FALSE(unescapeRecordText(GetParam().field, back));
}

INSTANTIATE_TEST_SUITE_P(SyncRecord, RecordTextRefused, testing::ValuesIn(kRefusedFields), test::CaseName());

struct PathCase {
  const char* what;
  const char* path;
};
QUILL_PRINTS_AS_ITS_WHAT(PathCase)

const PathCase kAcceptedPaths[] = {
    {"one level", "Calc.qef"},
    {"levels", "Tools/Math/Calc.qef"},
    {"bytes above ASCII", "\xc8\xa5/x.qef"},
    {"a second extension", ".qef.qef"},
    {"blanks", "a b/ c .qef"},
    {"the extension alone", ".qef"},
    {"the extension alone in a group", "G/.qef"},
    {"a colon", "a:b.qef"},
    {"a colon after a letter", "C:Calc.qef"},
    {"a tab", "Tab\tName.qef"},
};

class RecordPathAccepted : public testing::TestWithParam<PathCase> {};

TEST_P(RecordPathAccepted, StaysInTheDirectory) { EXPECT_TRUE(isRecordPath(GetParam().path)); }

INSTANTIATE_TEST_SUITE_P(SyncRecord, RecordPathAccepted, testing::ValuesIn(kAcceptedPaths), test::CaseName());

// Four rows fail on the extension before any level is looked at: the empty path, "Calc.txt",
// "Tools/" and "Calc.qef/". The backslash row fails on that byte, and the others on an empty, "."
// or ".." level.
const PathCase kRefusedPaths[] = {
    {"empty", ""},
    {"another extension", "Calc.txt"},
    {"absolute", "/Calc.qef"},
    {"up a level", "../Calc.qef"},
    {"up a level inside", "a/../Calc.qef"},
    {"a dot level", "./Calc.qef"},
    {"an empty level", "a//Calc.qef"},
    {"a backslash", "a\\Calc.qef"},
    {"a directory", "Tools/"},
    {"a slash at the end", "Calc.qef/"},
    {"absolute, the extension alone", "/.qef"},
};

class RecordPathRefused : public testing::TestWithParam<PathCase> {};

TEST_P(RecordPathRefused, IsNoPathThatStaysInTheDirectory) { EXPECT_FALSE(isRecordPath(GetParam().path)); }

INSTANTIATE_TEST_SUITE_P(SyncRecord, RecordPathRefused, testing::ValuesIn(kRefusedPaths), test::CaseName());

// The paths go in starting with 'b', 0xc3 and 'A', and must come out as 0x41, 0x62, 0xc3. An empty
// group path stands beside a NULL one, so that each has to keep its own spelling.
TEST(SyncRecordFile, SortsByPathBytesAndReadsBackTheSame) {
  SyncRecord record;
  // The braces follow RecordEntry's members (digest, position, name, group path, modified), while
  // a line gives modified before the group path and the name last.
  record["b.qef"] = {kDigest, 3, "b", "", "2024-01-01 00:00:00"};
  record["\xc3\xa4.qef"] = {kDigest, -7, "\xc3\xa4", std::nullopt, std::nullopt};
  record["A/x.qef"] = {std::string(64, '0'), 9223372036854775807, "x\ty", "A;;",
                       "2024-01-01T00:00:00.123456789"};
  const std::string content = formatSyncRecord(record);
  EXPECT_EQ(content,
            "quill-sync 1\n"
            "A/x.qef\t" +
                std::string(64, '0') +
                "\t9223372036854775807\t2024-01-01T00:00:00.123456789\tA;;\tx\\ty\n"
                "b.qef\t" +
                kDigest +
                "\t3\t2024-01-01 00:00:00\t\tb\n"
                "\xc3\xa4.qef\t" +
                kDigest + "\t-7\t\\N\t\\N\t\xc3\xa4\n");
  EXPECT_EQ(parseSyncRecord(content, "r"), record);
  EXPECT_EQ(formatSyncRecord(parseSyncRecord(content, "r")), content);
}

TEST(SyncRecordFile, LinesWrittenInPartsMakeTheSameRecord) {
  SyncRecord record;
  for (int i = 0; i < 5; ++i)
    record["F" + std::to_string(i) + ".qef"] = {kDigest, i, "F\\" + std::to_string(i), "", ""};
  const std::string whole = formatSyncRecord(record);
  // Splits 0 and 5 leave one part empty, which must add nothing; the four between them cut the
  // five lines in two.
  for (std::size_t split = 0; split <= record.size(); ++split) {
    const auto middle = std::next(record.begin(), static_cast<std::ptrdiff_t>(split));
    std::string parts = std::string(kRecordHeader) + "\n";
    appendSyncRecordLines(parts, record.begin(), middle);
    appendSyncRecordLines(parts, middle, record.end());
    EXPECT_EQ(parts, whole) << split;
  }
}

TEST(SyncRecordFile, TakesLinesEndedByCarriageReturnAndLineFeed) {
  // The last field is an escaped carriage return, followed by a raw one and a line feed. Only the
  // raw one belongs to the line ending, so the name is a single carriage return.
  const std::string content = "quill-sync 1\r\nCalc.qef\t" + kDigest + "\t1\t\\N\t\t\\r\r\n";
  const SyncRecord record = parseSyncRecord(content, "r");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record.at("Calc.qef").name, "\r");
}

struct MalformedCase {
  std::string content;
  std::string message;
};

const std::string kLine = "Calc.qef\t" + kDigest + "\t1\t\\N\t\tCalc\n";

const MalformedCase kMalformedCases[] = {
    {"", "at line 1: not the header \"quill-sync 1\""},
    {"quill-sync 2\n", "at line 1: not the header \"quill-sync 1\""},
    {"quill-sync 1", "at line 1: the line is not ended"},
    {"quill-sync 1\n" + kLine.substr(0, kLine.size() - 1), "at line 2: the line is not ended"},
    {"quill-sync 1\n" + kLine + kLine, "at line 3: a path given twice"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t1\t\\N\t\n", "at line 2: not six fields separated by tabs"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t1\t\\N\t\tCalc\textra\n",
     "at line 2: not six fields separated by tabs"},
    {"quill-sync 1\n../Calc.qef\t" + kDigest + "\t1\t\\N\t\tCalc\n",
     "at line 2: not a path in the directory"},
    {"quill-sync 1\n\\N\t" + kDigest + "\t1\t\\N\t\tCalc\n", "at line 2: not a path in the directory"},
    {"quill-sync 1\nCalc.qef\t" + std::string(64, 'A') + "\t1\t\\N\t\tCalc\n",
     "at line 2: not a SHA-256 digest"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t01\t\\N\t\tCalc\n", "at line 2: not a position"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t+1\t\\N\t\tCalc\n", "at line 2: not a position"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t99999999999999999999\t\\N\t\tCalc\n",
     "at line 2: not a position"},
    {"quill-sync 1\nCalc.qef\t" + kDigest + "\t1\t\\N\t\tCa\\lc\n", "at line 2: not an escaped text"},
    {"quill-sync 1\n<<<<<<< HEAD\n", "at line 2: not six fields separated by tabs"},
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << testing::PrintToString(c.message); }

class MalformedRecord : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRecord, IsRefusedWithTheLine) {
  // The rows begin at "at line" because the part of the message before it, with the record's name,
  // is the same for each.
  EXPECT_THAT([&] { parseSyncRecord(GetParam().content, "dir/.quill-sync"); },
              RaisesFailure(kFileError, "Malformed sync record \"dir/.quill-sync\" " + GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(SyncRecord, MalformedRecord, testing::ValuesIn(kMalformedCases));

}  // namespace
}  // namespace quill::sync
