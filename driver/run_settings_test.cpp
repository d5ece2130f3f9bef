/*
 * Checks parseRunSettings from both sides: which argument counts make a run, and what the third
 * and fourth arguments set. The option cases are a table that drives one parameterized test, and
 * the quoted argument list serves both as the printed form of a case and as the source of its
 * name.
 */
#include "driver/run_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace quill {
namespace {

std::optional<RunSettings> parse(std::vector<const char*> arguments) {
  return parseRunSettings(static_cast<int>(arguments.size()), arguments.data());
}

TEST(RunSettings, OnlyTwoToFourArgumentsAreARun) {
  EXPECT_FALSE(parse({}));
  EXPECT_FALSE(parse({"lib"}));
  // Five arguments are refused as a whole; the four usable ones in front do not rescue the run.
  EXPECT_FALSE(parse({"lib", "out", "*", "/d", "x"}));
  const std::optional<RunSettings> two = parse({"lib", "out"});
  // ASSERT rather than EXPECT, since the lines below dereference the optional.
  ASSERT_TRUE(two);
  EXPECT_EQ(two->fileName, "lib");
  EXPECT_EQ(two->pathName, "out");
  EXPECT_EQ(two->namePattern, "");
  EXPECT_FALSE(two->createSubDir || two->createStmFile);
}

struct OptionCase {
  std::vector<const char*> arguments;
  const char* pattern;
  bool subDir;
  bool stm;
};

std::string joined(const std::vector<const char*>& arguments) {
  std::string text;
  for (const char* argument : arguments)
    text += std::string(text.empty() ? "" : " ") + "\"" + argument + "\"";
  return text;
}

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter of a failing case.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << joined(c.arguments); }

// The first row has only three arguments, so "/d" is the pattern. The last shows that empty
// arguments still count towards the four.
const OptionCase kOptionCases[] = {
    {{"l", "o", "/d"}, "/d", false, false},     {{"l", "o", "*", "/do"}, "*", true, true},
    {{"l", "o", "*", "od"}, "*", true, true},   {{"l", "o", "*", "DO"}, "*", true, true},
    {{"l", "o", "*", "old"}, "*", true, true},  {{"l", "o", "*", "/D"}, "*", true, false},
    {{"l", "o", "*", "/x"}, "*", false, false}, {{"l", "o", "", ""}, "", false, false},
};

class RunSettingsOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RunSettingsOptions, ArgumentsArePositionalAndOptionLettersCountAnywhere) {
  const OptionCase& c = GetParam();
  const std::optional<RunSettings> settings = parse(c.arguments);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->namePattern, c.pattern);
  EXPECT_EQ(settings->createSubDir, c.subDir);
  EXPECT_EQ(settings->createStmFile, c.stm);
}

INSTANTIATE_TEST_SUITE_P(Arguments, RunSettingsOptions, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) {
                           return test::caseName(joined(info.param.arguments), info.index);
                         });

}  // namespace
}  // namespace quill
