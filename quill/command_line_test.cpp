/*
 * Tests the command line parser against one small set of options. Two tests parse lines that must
 * be taken and look at the options and operands that come out. A parameterized test runs through a
 * table of lines that must be refused and compares the whole message of each UsageError, so a
 * change of wording there fails it too.
 */
#include "quill/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace quill::cli {
namespace {

// The four long names begin with different letters, so even a one-letter prefix is unambiguous.
const std::vector<OptionSpec> kSpecs = {
    {"flat", '\0', false}, {"dates", '\0', false}, {"quiet", 'q', false}, {"system", 's', true}};

TEST(CommandLine, TakesGnuStyleOptionsAnywhereAmongTheOperands) {
  // The second "--dates" stands after "--" and must come out as an operand, not as an option.
  const ParsedArguments parsed =
      parseArguments({"lib.qfl", "--flat", "out", "-q", "--system=windows", "--", "--dates", "-"}, kSpecs);
  EXPECT_TRUE(parsed.has("flat"));
  EXPECT_TRUE(parsed.has("quiet"));
  EXPECT_FALSE(parsed.has("dates"));
  EXPECT_EQ(parsed.value("system"), "windows");
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"lib.qfl", "out", "--dates", "-"}));
}

TEST(CommandLine, TakesValuesAndPrefixesAsGetoptLongDoes) {
  EXPECT_EQ(parseArguments({"--system", "linux"}, kSpecs).value("system"), "linux");
  EXPECT_EQ(parseArguments({"-slinux"}, kSpecs).value("system"), "linux");
  EXPECT_EQ(parseArguments({"-qs", "linux"}, kSpecs).value("system"), "linux");
  EXPECT_TRUE(parseArguments({"--fl"}, kSpecs).has("flat"));
  EXPECT_TRUE(parseArguments({"--d"}, kSpecs).has("dates"));
  // An empty value after "=" must not raise the error for a missing one.
  EXPECT_EQ(parseArguments({"--system="}, kSpecs).value("system"), "");
}

struct RefusedCase {
  std::vector<std::string> args;
  const char* message;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.args[0]; }

// The row for "-qx" shows that the message names the bad letter, not the whole bundle.
const RefusedCase kRefusedCases[] = {
    {{"--json"}, "unrecognized option '--json'"},
    {{"-x"}, "invalid option -- 'x'"},
    {{"-qx"}, "invalid option -- 'x'"},
    {{"--flat=yes"}, "option '--flat' doesn't allow an argument"},
    {{"--system"}, "option '--system' requires an argument"},
    {{"-s"}, "option requires an argument -- 's'"},
};

class RefusedOption : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOption, IsWhatNoOptionTakes) {
  try {
    parseArguments(GetParam().args, kSpecs);
    // Reached only when nothing was thrown; without it an accepted line would pass unnoticed.
    ADD_FAILURE() << GetParam().args[0] << " was taken";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusedOption, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           // googletest wants unique test names without dashes, which "--json" as
                           // it stands is not.
                           return test::caseName(info.param.args[0], info.index);
                         });

}  // namespace
}  // namespace quill::cli
