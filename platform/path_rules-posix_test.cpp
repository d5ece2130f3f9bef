/*
 * Checks the POSIX path rules: lexical normalization, separators, joining, containment below a
 * base directory and the key that tells paths apart. All of it works on text alone, so no file or
 * directory named here has to exist. The containment tests pass "/w" as the current directory,
 * which keeps relative cases independent of where the tests run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <ostream>
#include <string>

#include "platform/path_rules.h"
#include "tests/support/case_table.h"

namespace quill::platform {
namespace {

TEST(PathRules, NormalizesLexically) {
  EXPECT_EQ(normalizePath("", "/c"), "/c");
  // The levels are c, a, b, "..", c once empty ones and "." are dropped; ".." cuts "/c/a/b" back
  // to "/c/a".
  EXPECT_EQ(normalizePath("a//./b/../c", "/c"), "/c/a/c");
  // A ".." at the root has nothing left to remove and stays there.
  EXPECT_EQ(normalizePath("/../../x", "/c"), "/x");
  EXPECT_EQ(normalizePath("/", "/c"), "/");
}

TEST(PathRules, BackslashCharactersBecomeSeparatorsAndTheDirectoryEndsAtTheLast) {
  // A path with a backslash is converted to wide characters and back, so the character set is
  // chosen first.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(withPlatformSeparators("out\\a\\b.qef"), "out/a/b.qef");
  EXPECT_EQ(directoryPartOf("out/a/b:c.qef"), "out/a/");
  EXPECT_EQ(directoryPartOf("/x.qef"), "/");
}

// Only "/" separates: a backslash or a colon at the end is part of a name.
TEST(PathRules, JoinsWithOneSeparator) {
  EXPECT_EQ(joinPath("out", "a.qef"), "out/a.qef");
  EXPECT_EQ(joinPath("out/", "a.qef"), "out/a.qef");
  EXPECT_EQ(joinPath("/", "a.qef"), "/a.qef");
  EXPECT_EQ(joinPath("C:", "a.qef"), "C:/a.qef");
  EXPECT_EQ(joinPath("out\\", "a.qef"), "out\\/a.qef");
}

// A case's name: its PathName and path.
template <typename Case>
std::string pathCaseName(const ::testing::TestParamInfo<Case>& info) {
  return test::caseName(std::string(info.param.pathName) + " " + info.param.path, info.index);
}

struct ContainmentCase {
  const char* pathName;
  const char* path;
  bool contained;
};

// A path with ".." is resolved before it is compared: "out/../out2/b.qef" becomes "/w/out2/b.qef",
// which begins with "/w/out" but goes on with "2" instead of "/", so it is outside. An empty
// PathName stands for "/w" itself, which does not hold "/x.qef".
const ContainmentCase kContainmentCases[] = {
    {"out", "out/a/b.qef", true},
    {"out", "out/../out/b.qef", true},
    {"out", "out/../b.qef", false},
    {"out", "out/../out2/b.qef", false},
    {"/w/out", "/w/out//x.qef", true},
    {"out", "/w/out/x.qef", true},
    {"", "/x.qef", false},
    {"/", "//x.qef", true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type.
void PrintTo(const ContainmentCase& c, std::ostream* os) { *os << c.pathName << " holds " << c.path; }

class Containment : public ::testing::TestWithParam<ContainmentCase> {};

TEST_P(Containment, ComparesLevelByLevel) {
  EXPECT_EQ(PathContainment(GetParam().pathName, "/w").contains(GetParam().path), GetParam().contained);
}

INSTANTIATE_TEST_SUITE_P(Paths, Containment, ::testing::ValuesIn(kContainmentCases),
                         pathCaseName<ContainmentCase>);

// The relative path is what the file system holds: levels resolved, one
// "/" between them; a path outside gives nothing.
struct RelativeCase {
  const char* pathName;
  const char* path;
  const char* relative;  // null: not inside
};

// With the base "/w/out", "out/Tools/../Calc.qef" resolves to "/w/out/Calc.qef", and the first 7
// characters, base and separator, are dropped. For the base "/" only that one character goes.
// Backslashes are turned into "/" before resolving.
const RelativeCase kRelativeCases[] = {
    {"out", "out/Tools/../Calc.qef", "Calc.qef"},
    {"out/", "out//Math/./Calc.qef", "Math/Calc.qef"},
    {"/w/out", "/w/out/a\\b.qef", "a/b.qef"},
    {"out", "out/../b.qef", nullptr},
    {"/", "//x/y.qef", "x/y.qef"},
};

void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.path << " below " << c.pathName; }

class RelativeBelow : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeBelow, ResolvesAsTheContainmentDoes) {
  const RelativeCase& c = GetParam();
  const std::optional<std::string> relative = PathContainment(c.pathName, "/w").relativeBelow(c.path);
  if (c.relative == nullptr) {
    EXPECT_FALSE(relative);
  } else {
    EXPECT_EQ(relative.value_or("(none)"), c.relative);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RelativeBelow, ::testing::ValuesIn(kRelativeCases),
                         pathCaseName<RelativeCase>);

TEST(PosixPathRules, OnlyTheSamePathNamesTheSameFile) {
  EXPECT_EQ(samePathKey("Tools/Calc.qef"), "Tools/Calc.qef");
  EXPECT_NE(samePathKey("Tools/Calc.qef"), samePathKey("tools/calc.qef"));
  // A trailing dot is part of the name here, whereas the Windows key drops it.
  EXPECT_NE(samePathKey("Calc.qef."), samePathKey("Calc.qef"));
}

}  // namespace
}  // namespace quill::platform
