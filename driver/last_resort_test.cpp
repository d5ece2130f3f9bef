#include "last_resort.h"

#include <gtest/gtest.h>

#include <regex>

namespace quill {
namespace {

TEST(FailureReport, NamesKindModuleOffsetAndEndsTheMessageWithAPeriod) {
  const void* here = reinterpret_cast<const void*>(&formatFailureReport);
  const std::string report = formatFailureReport("LibraryFileError", here, "Cannot open \"x\"");
  EXPECT_TRUE(std::regex_match(report, std::regex("Exception LibraryFileError in module driver_tests at "
                                                   "[0-9A-F]{16}\\.\nCannot open \"x\"\\.\n\n")))
      << report;
  // A message that ends in a period gets no second one.
  const std::string ended = formatFailureReport("K", here, "done.");
  EXPECT_EQ(ended.substr(ended.find('\n') + 1), "done.\n\n");
}

TEST(FailureReport, APositionInNoModuleGivesTheProgramAndPositionLess4096) {
  const std::string report = formatFailureReport("OutOfMemory", reinterpret_cast<const void*>(0x2000), "");
  EXPECT_EQ(report, "Exception OutOfMemory in module driver_tests at 0000000000001000.\n\n\n");
}

}  // namespace
}  // namespace quill
