#include "filter/name_filter.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

struct FilterCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(NameFilter, MatchesCaseInsensitivelyAnywhereWithPerlSyntax) {
  const FilterCase cases[] = {
      {"calc", "Calc", true},
      {"calc", "CALC", true},
      {"calc", "MyCalcTool", true},
      {"^calc$", "CALC", true},
      {"^calc$", "MyCalcTool", false},
      {".*", "", true},
      {"x", "", false},
      {"^$", "", true},
      {"\\d{2}", "fn42", true},
      {"\\d{2}", "fn4", false},
      {"^(?!tmp)", "tmpCalc", false},
      {"^(?!tmp)", "Calc", true},
      {"**", "anything", false},
      {"(", "(", false},
      {"/d", "a/d", true},
      {"\\x80", "\x80", true},
  };
  for (const FilterCase& c : cases) {
    NameFilter filter(c.pattern);
    EXPECT_EQ(filter.matchesNamePattern(c.name), c.matches) << c.pattern << " on " << c.name;
  }
}

TEST(NameFilter, NullNameIsEmpty) { EXPECT_TRUE(NameFilter("^$").matchesNamePattern(nullptr)); }

TEST(NameFilter, OnlyEmptyAndLoneStarSelectEverything) {
  EXPECT_FALSE(isNamePatternInForce(""));
  EXPECT_FALSE(isNamePatternInForce("*"));
  EXPECT_TRUE(isNamePatternInForce("**"));
  EXPECT_TRUE(isNamePatternInForce(" *"));
  EXPECT_TRUE(isNamePatternInForce(".*"));
}

}  // namespace
}  // namespace quill
