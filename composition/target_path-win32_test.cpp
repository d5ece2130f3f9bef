/*
 * Composes targets on Windows and compares path, directory part and containment with the expected
 * text, byte for byte. The fixture selects the code page first; a table of cases then covers how
 * PathName, groups and name are joined and which results leave PathName. Two further tests look at
 * the group characters that get look-alikes and at double-byte characters whose second byte equals
 * "|" or the backslash. Expected bytes depend on the system's ANSI code page, so they are chosen
 * or computed at run time where they differ.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "composition/target_path.h"
#include "platform/text_codec.h"
#include "tests/support/case_table.h"
#include "tests/support/locale_probes.h"

namespace quill {
namespace {

class TargetPathTest : public ::testing::Test {
 protected:
  // Must come before a composer is built: its constructor checks once whether the look-alikes
  // survive conversion in the code page then in use.
  void SetUp() override { platform::selectCodePage(); }

  // The target the composer gives an entry of that name and group path.
  static TargetPath targetOf(TargetPathComposer& composer, const char* name, const char* groupPath) {
    FuncEntry entry{};
    entry.name = name;
    entry.groupPath = groupPath;
    return composer.composeTargetPath(entry);
  }
};

struct CompositionCase {
  const char* what;
  const char* pathName;
  bool subDirs;
  const char* groupPath;
  const char* name;
  // The text as composed, with ".." left unresolved and empty levels kept: "Tools;" gives
  // "Tools\\", one separator from the ";" and one that closes the part.
  std::string path;
  // Cut from the finished path, so a backslash or colon in the name moves its end: "sub\Calc"
  // gives "C:\out\sub\", while "a/b" leaves "C:\out\".
  std::string dir;
  // Judged after resolving ".." and by whole levels: "..\out\Calc" comes back into C:\out and is
  // contained, "..\out2\Calc" is not, though "C:\out2" begins with the same text. A "/" counts as
  // a separator here, so "../Calc" leaves too.
  bool contained;
};

QUILL_PRINTS_AS_ITS_WHAT(CompositionCase)

std::vector<CompositionCase> compositionCases() {
  // The levels A／B and x：y as the ANSI code page holds them; in code page
  // 1252 the system's fallback gives back "/" and ":".
  const std::string slashLevel = platform::toNarrow(
      L"A\xFF0F"
      L"B");
  const std::string colonLevel = platform::toNarrow(L"x\xFF1Ay");
  // Ends in a separator as the composer's group part does, so the same text completes both the
  // expected path and directory.
  const std::string levels = slashLevel + "\\" + colonLevel + "\\";
  return {
      {"no \"d\"", "C:\\out", false, "Tools;Math", "Calc", "C:\\out\\Calc.qef", "C:\\out\\", true},
      {"an empty group path", "C:\\out", true, "", "Calc", "C:\\out\\Calc.qef", "C:\\out\\", true},
      {"no group path, no name", "C:\\out", true, nullptr, nullptr, "C:\\out\\.qef", "C:\\out\\", true},
      {"two groups", "C:\\out", true, "Tools;Math", "Calc", "C:\\out\\Tools\\Math\\Calc.qef",
       "C:\\out\\Tools\\Math\\", true},
      {"reserved characters in groups", "C:\\out", true, "A/B;x:y", "Calc", "C:\\out\\" + levels + "Calc.qef",
       "C:\\out\\" + levels, true},
      {"a group path ending in \";\"", "C:\\out", true, "Tools;", "Calc", "C:\\out\\Tools\\\\Calc.qef",
       "C:\\out\\Tools\\\\", true},
      {"\";\" first and twice", "C:\\out", true, ";;A", "Calc", "C:\\out\\\\\\A\\Calc.qef",
       "C:\\out\\\\\\A\\", true},
      {"PathName ending in a backslash", "C:\\out\\", false, "", "Calc", "C:\\out\\\\Calc.qef", "C:\\out\\\\",
       true},
      {"an empty PathName", "", false, "", "Calc", "\\Calc.qef", "\\", false},
      {"a relative PathName", "out", true, "Tools", "Calc", "out\\Tools\\Calc.qef", "out\\Tools\\", true},
      {"a share as PathName", "\\\\server\\share\\out", true, "Tools", "Calc",
       "\\\\server\\share\\out\\Tools\\Calc.qef", "\\\\server\\share\\out\\Tools\\", true},
      {"\"?\" in the name", "C:\\out", true, "Tools", "a?b", "C:\\out\\Tools\\a?b.qef", "C:\\out\\Tools\\",
       true},
      {"a backslash in the name", "C:\\out", false, "", "sub\\Calc", "C:\\out\\sub\\Calc.qef",
       "C:\\out\\sub\\", true},
      {"a colon in the name", "C:\\out", false, "", "x:y", "C:\\out\\x:y.qef", "C:\\out\\x:", true},
      {"a slash in the name", "C:\\out", false, "", "a/b", "C:\\out\\a/b.qef", "C:\\out\\", true},
      {"a backslash in a group", "C:\\out", true, "A\\B", "Calc", "C:\\out\\A\\B\\Calc.qef",
       "C:\\out\\A\\B\\", true},
      {"\"..\" back into PathName", "C:\\out", true, "Tools;..", "Calc", "C:\\out\\Tools\\..\\Calc.qef",
       "C:\\out\\Tools\\..\\", true},
      {"\"..\" out of PathName", "C:\\out", true, "Tools;..;..", "Calc", "C:\\out\\Tools\\..\\..\\Calc.qef",
       "C:\\out\\Tools\\..\\..\\", false},
      {"\"..\" as the group", "C:\\out", true, "..", "Calc", "C:\\out\\..\\Calc.qef", "C:\\out\\..\\", false},
      {"\"..\" and a slash in the name", "C:\\out", false, "", "../Calc", "C:\\out\\../Calc.qef", "C:\\out\\",
       false},
      {"a name leading back in", "C:\\out", false, "", "..\\out\\Calc", "C:\\out\\..\\out\\Calc.qef",
       "C:\\out\\..\\out\\", true},
      {"a name leading to a sibling", "C:\\out", false, "", "..\\out2\\Calc", "C:\\out\\..\\out2\\Calc.qef",
       "C:\\out\\..\\out2\\", false},
  };
}

class Composition : public TargetPathTest, public ::testing::WithParamInterface<CompositionCase> {};

TEST_P(Composition, ComposesPathDirectoryAndContainment) {
  const CompositionCase& c = GetParam();
  TargetPathComposer composer(c.pathName, c.subDirs);
  const TargetPath target = targetOf(composer, c.name, c.groupPath);
  EXPECT_EQ(target.path, c.path);
  EXPECT_EQ(target.dir, c.dir);
  EXPECT_EQ(target.contained, c.contained);
}

INSTANTIATE_TEST_SUITE_P(Paths, Composition, ::testing::ValuesIn(compositionCases()), test::CaseName());

TEST_F(TargetPathTest, EveryReservedCharacterOfAGroupGetsItsLookAlikeAsTheCodePageHoldsIt) {
  std::string level;
  // Literal bytes pin the result on these two code pages without relying on toNarrow, which the
  // composer uses itself.
  if (::GetACP() == 936) {
    // Every look-alike is a two-byte character of GBK.
    level =
        "\xA3\xAF\xA3\xFC\xA1\xB5\xA1\xB4\xA3\xBA\xA3\xAB\xA3\xAA\xA3\xBF"
        "\xA1\xB0\xA3\xBD\xA3\xAC";
  } else if (::GetACP() == 1252) {
    // The code page holds only U+201C; the system's fallback gives back the
    // plain character for every other look-alike.
    level = "/|><:+*?\x93=,";
  } else {
    level = platform::toNarrow(L"\xFF0F\xFF5C\x3009\x3008\xFF1A\xFF0B\xFF0A\xFF1F\x201C\xFF1D\xFF0C");
  }
  TargetPathComposer composer("C:\\out", true);
  // The characters stand in the same order as in level, and with no ";" among them they form one
  // directory level.
  EXPECT_EQ(targetOf(composer, "f", "/|><:+*?\"=,").path, "C:\\out\\" + level + "\\f.qef");
  // The function name is never substituted.
  EXPECT_EQ(targetOf(composer, "a?b", "").path, "C:\\out\\a?b.qef");
}

TEST_F(TargetPathTest, DoubleByteCharactersPassUnchangedWhateverTheirTrailByte) {
  if (const std::string why = test::codePageUnavailable(936); !why.empty()) GTEST_SKIP() << why;
  // 0x81 0x7C and 0x81 0x5C are whole characters whose second byte has the
  // value of "|" and of the backslash.
  TargetPathComposer withGroups("C:\\out", true);
  // Bytes from 0x80 up send this group path through the row-after-row conversion. Replacing byte
  // by byte would break the first character, whose 0x7C is not a "|".
  const TargetPath grouped = targetOf(withGroups, "Calc", "\x81\x7C;\x81\x5C");
  EXPECT_EQ(grouped.path, "C:\\out\\\x81\x7C\\\x81\x5C\\Calc.qef");
  EXPECT_EQ(grouped.dir, "C:\\out\\\x81\x7C\\\x81\x5C\\");
  EXPECT_TRUE(grouped.contained);
  // Beside a real "|", which gets its look-alike.
  EXPECT_EQ(targetOf(withGroups, "f", "\x81\x7C|").path, "C:\\out\\\x81\x7C\xA3\xFC\\f.qef");
  // In the name, the trail byte does not end the directory part.
  TargetPathComposer flat("C:\\out", false);
  const TargetPath named = targetOf(flat, "\x81\x5C", "");
  EXPECT_EQ(named.path, "C:\\out\\\x81\x5C.qef");
  // A search by bytes would take 0x5C for a separator and end the directory after the whole name.
  EXPECT_EQ(named.dir, "C:\\out\\");
}

}  // namespace
}  // namespace quill
