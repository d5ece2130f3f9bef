#include "driver/run_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill {
namespace {

std::optional<RunSettings> parse(std::vector<const char*> arguments) {
  return parseRunSettings(static_cast<int>(arguments.size()), arguments.data());
}

TEST(RunSettings, OnlyTwoToFourArgumentsAreARun) {
  EXPECT_FALSE(parse({}));
  EXPECT_FALSE(parse({"lib"}));
  EXPECT_FALSE(parse({"lib", "out", "*", "/d", "x"}));
  const std::optional<RunSettings> two = parse({"lib", "out"});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->fileName, "lib");
  EXPECT_EQ(two->pathName, "out");
  EXPECT_EQ(two->namePattern, "");
  EXPECT_FALSE(two->createSubDir || two->createStmFile);
}

TEST(RunSettings, ArgumentsArePositionalAndOptionLettersCountAnywhere) {
  struct Case {
    std::vector<const char*> arguments;
    const char* pattern;
    bool subDir;
    bool stm;
  } const cases[] = {
      {{"l", "o", "/d"}, "/d", false, false},     {{"l", "o", "*", "/do"}, "*", true, true},
      {{"l", "o", "*", "od"}, "*", true, true},   {{"l", "o", "*", "DO"}, "*", true, true},
      {{"l", "o", "*", "old"}, "*", true, true},  {{"l", "o", "*", "/D"}, "*", true, false},
      {{"l", "o", "*", "/x"}, "*", false, false}, {{"l", "o", "", ""}, "", false, false},
  };
  for (const Case& c : cases) {
    const std::optional<RunSettings> settings = parse(c.arguments);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->namePattern, c.pattern);
    EXPECT_EQ(settings->createSubDir, c.subDir) << c.arguments.back();
    EXPECT_EQ(settings->createStmFile, c.stm) << c.arguments.back();
  }
}

}  // namespace
}  // namespace quill
