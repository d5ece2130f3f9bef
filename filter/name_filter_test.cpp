/*
 * Runs patterns against names through the real regex library, then checks what a caller can learn
 * when there is no verdict: a search that gave up, a pattern that did not compile, or a pattern
 * that selects everything and needs no filter.
 */
#include "filter/name_filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/case_table.h"

namespace quill {
namespace {

struct FilterCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// "**" and "(" do not compile, so they match nothing, not even a name equal to the pattern. "/d"
// is plain text, unlike "\d", and "\x80" matches a single byte.
const FilterCase kFilterCases[] = {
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

std::string describe(const FilterCase& c) { return std::string(c.pattern) + " on " + c.name; }

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// FilterCase.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << describe(c); }

class NameFilterMatch : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilterMatch, MatchesCaseInsensitivelyAnywhereWithPerlSyntax) {
  NameFilter filter(GetParam().pattern);
  EXPECT_EQ(filter.matchesNamePattern(GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Patterns, NameFilterMatch, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           // Test names must be unique and free of punctuation, which these
                           // patterns are full of, so the index goes along with the text.
                           return test::caseName(describe(info.param), info.index);
                         });

TEST(NameFilter, MatchLimitIsToldFromNoMatch) {
  // "(a|a)*b" splits the run of "a"s every way before the "x" is reached.
  const NameFilter filter("(a|a)*b|x");
  // Either branch can take each of the 28 "a"s, which makes 2^28, about 268 million, ways to fail
  // from the first byte alone; the search gives up before it gets to the "x" that would match.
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
TEST(NameFilter, APatternThatCompilesCarriesNoReason) { EXPECT_EQ(NameFilter("calc").compileError(), ""); }

struct BrokenCase {
  const char* what;
  const char* pattern;
};
QUILL_PRINTS_AS_ITS_WHAT(BrokenCase)

const BrokenCase kBrokenPatterns[] = {{"two stars", "**"}, {"an open group", "("}, {"an open class", "[a"}};

class BrokenPattern : public ::testing::TestWithParam<BrokenCase> {};

// Only the presence of a reason is checked, as its wording belongs to the library.
TEST_P(BrokenPattern, CarriesTheReasonItDidNotCompile) {
  EXPECT_NE(NameFilter(GetParam().pattern).compileError(), "");
}

INSTANTIATE_TEST_SUITE_P(Patterns, BrokenPattern, ::testing::ValuesIn(kBrokenPatterns), test::CaseName());

TEST(NameFilter, NullNameIsEmpty) { EXPECT_TRUE(NameFilter("^$").matchesNamePattern(nullptr)); }

// Being in force does not mean being valid: "**" counts here although it does not compile.
TEST(NameFilter, OnlyEmptyAndLoneStarSelectEverything) {
  EXPECT_FALSE(isNamePatternInForce(""));
  EXPECT_FALSE(isNamePatternInForce("*"));
  EXPECT_TRUE(isNamePatternInForce("**"));
  EXPECT_TRUE(isNamePatternInForce(" *"));
  EXPECT_TRUE(isNamePatternInForce(".*"));
}

}  // namespace
}  // namespace quill
