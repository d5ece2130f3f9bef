#include "filter/name_filter.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(NameFilter, MatchLimitIsToldFromNoMatch) {
  // "(a|a)*b" splits the run of "a"s every way before the "x" is reached.
  const NameFilter filter("(a|a)*b|x");
  const NameFilter::Match stopped = filter.matchName((std::string(28, 'a') + "x").c_str());
  EXPECT_FALSE(stopped.matches);
  EXPECT_TRUE(stopped.matchFailed);
  EXPECT_TRUE(stopped.hitMatchLimit);
  const NameFilter::Match none = filter.matchName("aab-less");
  EXPECT_FALSE(none.matchFailed);
  EXPECT_TRUE(filter.matchName("xray").matches);
  EXPECT_FALSE(NameFilter("(").matchName("(").matchFailed) << "a pattern that did not compile says nothing";
}

// A pattern that does not compile carries the library's reason; one that
// compiles carries none.
TEST(NameFilter, TellsWhyAPatternDidNotCompile) {
  EXPECT_EQ(NameFilter("calc").compileError(), "");
  for (const char* pattern : {"**", "(", "[a"}) {
    EXPECT_NE(NameFilter(pattern).compileError(), "") << pattern;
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
