#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "driver/failure_report.h"
#include "platform/path_rules.h"
#include "tests/support/case_table.h"
#include "tests/support/platform_expectations.h"

namespace quill {
namespace {

// The report as it would reach a console that shows the code page itself.
class StringReportSink final : public ReportSink {
 public:
  void append(std::string_view piece) override { text.text.append(piece); }
  void appendShown(std::string_view outsideText) override { platform::escapeControlChars(outsideText, text); }
  platform::StringSink text;
};

std::string formatFailureReport(const char* kind, const void* position, const std::string& message) {
  StringReportSink report;
  composeFailureReport(report, kind, position, message);
  return std::move(report.text.text);
}

using test::kLineBreak;

// The message line of a report, and what follows it.
std::string afterHead(const std::string& report) {
  return report.substr(report.find(kLineBreak) + kLineBreak.size());
}

// The beginning of the report's first line, up to the offset.
std::string headUpToOffset(const char* kind) {
  return "Exception " + std::string(kind) + " in module " + test::programModuleName("driver_tests") + " at ";
}

// The message line and the empty line that end a report.
std::string endLines(const std::string& messageLine) {
  return messageLine + std::string(kLineBreak) + std::string(kLineBreak);
}

TEST(FailureReport, NamesKindModuleOffsetAndEndsTheMessageWithAPeriod) {
  const void* here = reinterpret_cast<const void*>(&composeFailureReport);
  const std::string report = formatFailureReport("LibraryFileError", here, "Cannot open \"x\"");
  const std::string head = headUpToOffset("LibraryFileError");
  ASSERT_EQ(report.rfind(head, 0), 0u) << report;
  const std::string rest = report.substr(head.size());
  EXPECT_TRUE(std::regex_match(rest.substr(0, 17), std::regex("[0-9A-F]{16}\\."))) << report;
  EXPECT_EQ(rest.substr(17), std::string(kLineBreak) + endLines("Cannot open \"x\".")) << report;
  // A message that ends in a period gets no second one.
  const std::string ended = formatFailureReport("K", here, "done.");
  EXPECT_EQ(afterHead(ended), endLines("done."));
}

TEST(FailureReport, APositionInNoModuleGivesTheProgramAndPositionLess4096) {
  const std::string report = formatFailureReport("OutOfMemory", reinterpret_cast<const void*>(0x2000), "");
  EXPECT_EQ(report,
            headUpToOffset("OutOfMemory") + "0000000000001000." + std::string(kLineBreak) + endLines(""));
}

struct MessageCase {
  const char* what;
  std::string message;
  std::string shown;  // the message line as the report gives it
};
QUILL_PRINTS_AS_ITS_WHAT(MessageCase)

const std::string kLongName(200000, 'n');

const MessageCase kMessageCases[] = {
    {"a name from the schema", "no such table: main.t\x1b[2K\r", "no such table: main.t\\033[2K\\015."},
    // Where the backslash separates directories it is shown as it is.
    {"line breaks and a backslash", "a\nb\\c\r\n",
     platform::kPathSeparator == '\\' ? "a\\012b\\c\\015\\012." : "a\\012b\\\\c\\015\\012."},
    {"a zero byte", std::string("x\0y.", 4), "x\\000y."},
    {"a long message", "Cannot open \"" + kLongName + "\x07\"", "Cannot open \"" + kLongName + "\\007\"."},
};

class FailureReportMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FailureReportMessage, IsEscapedAndKeptWhole) {
  const void* here = reinterpret_cast<const void*>(&composeFailureReport);
  const std::string report = formatFailureReport("LibraryFileError", here, GetParam().message);
  EXPECT_EQ(report.rfind(headUpToOffset("LibraryFileError"), 0), 0u);
  EXPECT_EQ(afterHead(report), endLines(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Messages, FailureReportMessage, ::testing::ValuesIn(kMessageCases),
                         test::CaseName());

}  // namespace
}  // namespace quill
