#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "failure_report.h"

namespace quill {
namespace {

std::string formatFailureReport(const char* kind, const void* position, const std::string& message) {
  platform::StringSink report;
  composeFailureReport(report, kind, position, message);
  return std::move(report.text);
}

// The message line of a report, and what follows it.
std::string afterHead(const std::string& report) { return report.substr(report.find('\n') + 1); }

TEST(FailureReport, NamesKindModuleOffsetAndEndsTheMessageWithAPeriod) {
  const void* here = reinterpret_cast<const void*>(&composeFailureReport);
  const std::string report = formatFailureReport("LibraryFileError", here, "Cannot open \"x\"");
  EXPECT_TRUE(std::regex_match(report, std::regex("Exception LibraryFileError in module driver_tests at "
                                                  "[0-9A-F]{16}\\.\nCannot open \"x\"\\.\n\n")))
      << report;
  // A message that ends in a period gets no second one.
  const std::string ended = formatFailureReport("K", here, "done.");
  EXPECT_EQ(afterHead(ended), "done.\n\n");
}

TEST(FailureReport, APositionInNoModuleGivesTheProgramAndPositionLess4096) {
  const std::string report = formatFailureReport("OutOfMemory", reinterpret_cast<const void*>(0x2000), "");
  EXPECT_EQ(report, "Exception OutOfMemory in module driver_tests at 0000000000001000.\n\n\n");
}

TEST(FailureReport, EscapesTheMessageAndKeepsItWhole) {
  const void* here = reinterpret_cast<const void*>(&composeFailureReport);
  const std::string longName(200000, 'n');
  struct Case {
    const char* what;
    std::string message;
    std::string shown;  // the message line as the report gives it
  };
  const std::vector<Case> cases = {
      {"a name from the schema", "no such table: main.t\x1b[2K\r", "no such table: main.t\\033[2K\\015."},
      {"line breaks and a backslash", "a\nb\\c\r\n", "a\\012b\\\\c\\015\\012."},
      {"a zero byte", std::string("x\0y.", 4), "x\\000y."},
      {"a long message", "Cannot open \"" + longName + "\x07\"", "Cannot open \"" + longName + "\\007\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string report = formatFailureReport("LibraryFileError", here, c.message);
    EXPECT_EQ(report.rfind("Exception LibraryFileError in module driver_tests at ", 0), 0u);
    EXPECT_EQ(afterHead(report), c.shown + "\n\n");
  }
}

}  // namespace
}  // namespace quill
