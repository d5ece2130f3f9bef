/*
 * Checks the Windows path rules on literal paths, from finding and joining levels to resolving
 * whole paths and forming comparison keys. The first tests call the functions directly.
 * Containment and relative paths are table-driven: each row becomes its own GoogleTest case, and a
 * fixture selects the code page before the row's 8-bit paths are used.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/path_rules.h"
#include "platform/text_codec.h"
#include "tests/support/case_table.h"

namespace quill::platform {
namespace {

TEST(PathRules, BackslashAndColonEndTheDirectoryPartNotTheSlash) {
  selectCodePage();
  EXPECT_EQ(withPlatformSeparators("C:\\out\\a.qef"), "C:\\out\\a.qef");
  EXPECT_EQ(directoryPartOf("C:\\out\\Math\\Calc.qef"), "C:\\out\\Math\\");
  EXPECT_EQ(directoryPartOf("C:\\out\\x:y.qef"), "C:\\out\\x:");
  EXPECT_EQ(directoryPartOf("out\\a/b.qef"), "out\\");
  EXPECT_EQ(directoryPartOf("\\Calc.qef"), "\\");
  EXPECT_TRUE(endsInSeparator("C:\\out\\"));
  EXPECT_FALSE(endsInSeparator("C:"));
  // In code page 936 the byte 0x81 leads a double-byte character, so the 0x5C after it is no
  // separator. Under another code page the same bytes can mean something else, so these checks run
  // only there.
  if (::GetACP() == 936) {
    // A double-byte character whose trail byte has the value of "\".
    EXPECT_EQ(directoryPartOf("out\\\x81\x5c.qef"), "out\\");
    EXPECT_FALSE(endsInSeparator("out\\\x81\x5c"));
  }
}

// A name follows a backslash, a slash or the colon of a drive directly.
TEST(PathRules, JoinsWithOneSeparator) {
  selectCodePage();
  EXPECT_EQ(joinPath("C:\\out", "a.qef"), "C:\\out\\a.qef");
  EXPECT_EQ(joinPath("C:\\out\\", "a.qef"), "C:\\out\\a.qef");
  EXPECT_EQ(joinPath("C:/out/", "a.qef"), "C:/out/a.qef");
  EXPECT_EQ(joinPath("C:", "a.qef"), "C:a.qef");
  if (::GetACP() == 936) {
    // A double-byte character whose trail byte has the value of "\".
    EXPECT_EQ(joinPath("out\\\x81\x5c", "a.qef"), "out\\\x81\x5c\\a.qef");
  }
}

// A case's name: its PathName and path.
template <typename Case>
std::string pathCaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest needs names that are unique within a suite and free of characters such as "\" and
  // ":", so the raw paths are not used as they stand.
  return test::caseName(std::string(info.param.pathName) + " " + info.param.path, info.index);
}

struct ContainmentCase {
  const char* pathName;
  const char* path;
  bool contained;
};

// Paths are resolved before they are compared: "C:\out\..\Calc.qef" becomes "C:\Calc.qef" and is
// outside. "C:\out2" shares the text "C:\out" but not the level, so a bare prefix match would fail
// here.
const ContainmentCase kContainmentCases[] = {
    {"C:\\out", "C:\\out\\Math\\Calc.qef", true},
    {"C:\\out", "C:\\OUT\\Calc.qef", true},
    {"c:\\Out\\", "C:\\out\\\\Calc.qef", true},
    {"C:\\out", "C:/out/sub/Calc.qef", true},
    {"C:\\out", "C:\\out\\..\\Calc.qef", false},
    {"C:\\out", "C:\\out\\Tools\\..\\Calc.qef", true},
    {"C:\\out", "C:\\out2\\Calc.qef", false},
    {"C:\\out", "D:\\out\\Calc.qef", false},
    {"C:\\", "C:\\\\Calc.qef", true},
    {"\\\\server\\share\\out", "\\\\server\\share\\out\\Calc.qef", true},
    {"\\\\server\\share\\out", "\\\\server\\share\\Calc.qef", false},
    {"\\\\server\\share\\out", "\\\\SERVER\\Share\\OUT\\Calc.qef", true},
    {"out", "out\\Calc.qef", true},
    {"out", "out\\..\\..\\Calc.qef", false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type.
void PrintTo(const ContainmentCase& c, std::ostream* os) { *os << c.pathName << " holds " << c.path; }

class Containment : public ::testing::TestWithParam<ContainmentCase> {
 protected:
  void SetUp() override { selectCodePage(); }
};

TEST_P(Containment, ResolvesAsTheSystemDoesAndIgnoresCase) {
  EXPECT_EQ(PathContainment(GetParam().pathName).contains(GetParam().path), GetParam().contained);
}

INSTANTIATE_TEST_SUITE_P(Paths, Containment, ::testing::ValuesIn(kContainmentCases),
                         pathCaseName<ContainmentCase>);

struct RelativeCase {
  const char* pathName;
  const char* path;
  const char* relative;  // null: not inside
};

// In the second row the doubled backslash counts once and the slash comes back as "\", which gives
// "Math\Calc.qef".
const RelativeCase kRelativeCases[] = {
    {"C:\\out", "C:\\out\\Tools\\..\\Calc.qef", "Calc.qef"},
    {"C:\\out\\", "C:\\out\\\\Math/Calc.qef", "Math\\Calc.qef"},
    {"C:\\out", "C:\\out\\..\\Calc.qef", nullptr},
};

void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.path << " below " << c.pathName; }

class RelativeBelow : public ::testing::TestWithParam<RelativeCase> {
 protected:
  void SetUp() override { selectCodePage(); }
};

TEST_P(RelativeBelow, ResolvesAsTheContainmentDoes) {
  const RelativeCase& c = GetParam();
  const std::optional<std::string> relative = PathContainment(c.pathName).relativeBelow(c.path);
  // Null is handled apart because comparing a std::string with a null pointer is undefined.
  if (c.relative == nullptr) {
    EXPECT_FALSE(relative);
  } else {
    // An empty result compares as "(none)" and fails the check, without reading an empty optional.
    EXPECT_EQ(relative.value_or("(none)"), c.relative);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RelativeBelow, ::testing::ValuesIn(kRelativeCases),
                         pathCaseName<RelativeCase>);

TEST(WindowsPathRules, PathsThatNameOneFileShareAKey) {
  EXPECT_EQ(samePathKey("Tools/Calc.qef"), samePathKey("TOOLS/calc.QEF"));
  // "Tools. " loses its trailing space and dot, at an inner level as well as the last.
  EXPECT_EQ(samePathKey("Tools. /Calc.qef"), samePathKey("Tools/Calc.qef"));
  EXPECT_EQ(samePathKey("Calc.qef. "), samePathKey("Calc.qef"));
  EXPECT_NE(samePathKey("Tools/Calc.qef"), samePathKey("Tool/Calc.qef"));
  // A dot inside a level is kept.
  EXPECT_NE(samePathKey("a.b/Calc.qef"), samePathKey("a/b/Calc.qef"));
}

}  // namespace
}  // namespace quill::platform
