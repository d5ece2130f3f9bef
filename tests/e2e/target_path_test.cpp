// Where a function's file goes: PathName, the group levels with their
// look-alike substitutions, the name, backslashes as separators, and the
// refusal of every path that would leave PathName.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

struct PathCase {
  std::string pathName;
  Cell groupPath;
  std::string name;
  std::string options;  // fourth argument
  std::string printed;  // the path in the progress line
  std::string file;     // where the file lands, relative to the working directory
  std::optional<OnlyOn> only{};
};

std::string describe(const PathCase& c) {
  return "PathName \"" + c.pathName + "\", group \"" + c.groupPath.bytes + "\", name \"" + c.name +
         "\", options \"" + c.options + "\"";
}
void PrintTo(const PathCase& c, std::ostream* os) { *os << describe(c); }

// The look-alikes in the C locale: its code page is UTF-8 on Linux; on
// Windows it is 1252, which lacks them (CodePage has them in 936 on both).
const OnlyOn kLinuxLookAlikesInCLocale{System::kLinux, "the look-alikes in the code page of the C locale"};
// A "/" in a function name: on Linux a separator of its directory, on
// Windows none (only a backslash or a colon ends the directory part).
const OnlyOn kLinuxSlashInName{System::kLinux, "a \"/\" in a function name as a separator of its directory"};
// Bytes beyond ASCII in a file name, kept as they are: on Windows the code
// page 1252 of the C locale makes them characters, which wine names in UTF-8.
const OnlyOn kLinuxRawBytes{System::kLinux, "bytes beyond ASCII in a file name, kept as they are"};

const PathCase kCompositions[] = {
    {"out", text("Tools;Math"), "Calc", "", "out/Calc.qef", "out/Calc.qef"},
    {"out", text("Tools;Math"), "Calc", "/o", "out/Calc.qef", "out/Calc.qef"},
    {"out", text(""), "Calc", "/d", "out/Calc.qef", "out/Calc.qef"},
    {"out", null(), "Calc", "/d", "out/Calc.qef", "out/Calc.qef"},
    {"out", text("Tools"), "Calc", "/d", "out/Tools/Calc.qef", "out/Tools/Calc.qef"},
    {"out", text("Tools;Math"), "Calc", "/d", "out/Tools/Math/Calc.qef", "out/Tools/Math/Calc.qef"},
    {"out", blob("Tools;Math"), "Calc", "/d", "out/Tools/Math/Calc.qef", "out/Tools/Math/Calc.qef"},
    {"out", text("A/B;x:y"), "Calc", "/d", "out/A\uFF0FB/x\uFF1Ay/Calc.qef", "out/A\uFF0FB/x\uFF1Ay/Calc.qef",
     kLinuxLookAlikesInCLocale},
    // Empty groups keep their doubled separators in the printed path.
    {"out", text("Tools;"), "Calc", "/d", "out/Tools//Calc.qef", "out/Tools/Calc.qef"},
    {"out", text(";Tools"), "Calc", "/d", "out//Tools/Calc.qef", "out/Tools/Calc.qef"},
    {"out", text("A;;B"), "Calc", "/d", "out/A//B/Calc.qef", "out/A/B/Calc.qef"},
    {"out/", text(""), "Calc", "", "out//Calc.qef", "out/Calc.qef"},
    {"out/", text("G"), "Calc", "/d", "out//G/Calc.qef", "out/G/Calc.qef"},
    // Backslashes are separators wherever they come from.
    {"out", text("A\\B"), "Calc", "/d", "out/A/B/Calc.qef", "out/A/B/Calc.qef"},
    {"out", text(""), "Sub\\Calc", "", "out/Sub/Calc.qef", "out/Sub/Calc.qef"},
    {"out\\sub", text(""), "Calc", "", "out/sub/Calc.qef", "out/sub/Calc.qef"},
    // The name is never substituted; a slash in it is a separator.
    {"out", text("G"), "a?b:c*d", "/d", "out/G/a?b:c*d.qef", "out/G/a?b:c*d.qef",
     OnlyOn{System::kLinux, "\"?\", \":\" and \"*\" as ordinary characters of a file name"}},
    {"out", text(""), "x/Calc", "", "out/x/Calc.qef", "out/x/Calc.qef", kLinuxSlashInName},
    {"out", text(""), "/Calc", "", "out//Calc.qef", "out/Calc.qef", kLinuxSlashInName},
    {"out", text(""), "", "", "out/.qef", "out/.qef"},
    // Dots and spaces stay; ".." that stays below PathName passes.
    {"out", text(" a. b ;."), "Calc", "/d", "out/ a. b /./Calc.qef", "out/ a. b /Calc.qef",
     OnlyOn{System::kLinux,
            "a group name that ends in a space (Windows drops it from the last level of a "
            "path it makes, and not from the levels before)"}},
    {"out", text(" a. b;."), "Calc", "/d", "out/ a. b/./Calc.qef", "out/ a. b/Calc.qef"},
    {"out", text("Tools;.."), "Calc", "/d", "out/Tools/../Calc.qef", "out/Calc.qef"},
    {"out", text("Tools;..;Math"), "Calc", "/d", "out/Tools/../Math/Calc.qef", "out/Math/Calc.qef"},
    // Bytes that are no character of the code page pass through unchanged.
    {"out", text("\xff\xfe"), "N\xe9\xff", "/d", "out/\xff\xfe/N\xe9\xff.qef", "out/\xff\xfe/N\xe9\xff.qef",
     kLinuxRawBytes},
    {"out", text("\xc3\xa9t\xc3\xa9"), "Calc", "/d", "out/\xc3\xa9t\xc3\xa9/Calc.qef",
     "out/\xc3\xa9t\xc3\xa9/Calc.qef", kLinuxRawBytes},
};

class Composition : public ::testing::TestWithParam<PathCase> {};

TEST_P(Composition, PrintsAndWritesThePath) {
  const PathCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  SCOPED_TRACE(describe(c));
  TempDir dir;
  FunctionRow row = function(c.name, "body");
  row.groupPath = c.groupPath;
  writeLibrary(dir / "lib.qfl", {row});
  std::vector<std::string> args = {"lib.qfl", shownPath(c.pathName)};
  if (!c.options.empty()) args.insert(args.end(), {"*", c.options});
  RunResult run = runQuillsep(args, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(c.printed));
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(pathExists(dir / c.file)) << run.describe();
  EXPECT_EQ(readFileBytes(dir / c.file), "body");
}

INSTANTIATE_TEST_SUITE_P(TargetPath, Composition, ::testing::ValuesIn(kCompositions),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           const PathCase& c = info.param;
                           return test::caseName(
                               c.pathName + " " + c.groupPath.bytes + " " + c.name + " " + c.options,
                               info.index);
                         });

struct LookAlike {
  const char* what;
  std::string character;
  std::string substitute;  // UTF-8, the C locale's code page here
};
QUILL_PRINTS_AS_ITS_WHAT(LookAlike)

const LookAlike kLookAlikes[] = {
    {"solidus", "/", "\uFF0F"},        {"vertical line", "|", "\uFF5C"}, {"greater-than sign", ">", "\u3009"},
    {"less-than sign", "<", "\u3008"}, {"colon", ":", "\uFF1A"},         {"plus sign", "+", "\uFF0B"},
    {"asterisk", "*", "\uFF0A"},       {"question mark", "?", "\uFF1F"}, {"quotation mark", "\"", "\u201C"},
    {"equals sign", "=", "\uFF1D"},    {"comma", ",", "\uFF0C"},
};

class ReservedCharacter : public ::testing::TestWithParam<LookAlike> {};

TEST_P(ReservedCharacter, OfAGroupBecomesItsLookAlike) {
  QUILL_ONLY_ON(kLinuxLookAlikesInCLocale);
  const LookAlike& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("F", "s", "a" + c.character + "b;" + c.character)});
  const std::string path = "a" + c.substitute + "b/" + c.substitute + "/F.qef";
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/" + path));
  EXPECT_TRUE(pathExists(dir / ("out/" + path))) << path;
}

INSTANTIATE_TEST_SUITE_P(TargetPath, ReservedCharacter, ::testing::ValuesIn(kLookAlikes), test::CaseName());

// All eleven in one group, in reverse table order: still one level.
TEST(TargetPath, EveryReservedCharacterInOneGroupIsOneLevel) {
  QUILL_ONLY_ON(kLinuxLookAlikesInCLocale);
  std::string allCharacters;
  std::string allSubstitutes;
  for (auto it = std::rbegin(kLookAlikes); it != std::rend(kLookAlikes); ++it) {
    allCharacters += it->character;
    allSubstitutes += it->substitute;
  }
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("All", "s", allCharacters)});
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/d"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/" + allSubstitutes + "/All.qef"));
  EXPECT_TRUE(pathExists(dir / ("out/" + allSubstitutes + "/All.qef")));
}

struct RefusalCase {
  std::string pathName;
  std::string groupPath;
  std::string name;
  std::string targetDir;  // as printed after "Create dir failured:"
  std::optional<OnlyOn> only{};
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << "PathName \"" << c.pathName << "\", group \"" << c.groupPath << "\", name \"" << c.name << "\"";
}

// A "/" in a name ends no directory part on Windows, and the path still
// leads out of PathName there.
const OnlyOn kWindowsSlashInName{System::kWindows, "a \"/\" in a function name that ends no directory part"};

const std::string kUnique = "quill-e2e-" + std::to_string(getpid());

const RefusalCase kRefusals[] = {
    {"out", "..", "Calc", "out/../"},
    {"out", "Tools;..;..", "Calc", "out/Tools/../../"},
    {"out", "..\\..", "Calc", "out/../../"},
    {"out", "", "../Calc", "out/../", kLinuxSlashInName},
    {"out", "", "../Calc", "out/", kWindowsSlashInName},
    {"out", "", "..\\Calc", "out/../"},
    {"out", "", "Sub/../../Calc", "out/Sub/../../", kLinuxSlashInName},
    {"out", "", "Sub/../../Calc", "out/", kWindowsSlashInName},
    {"out", "", "Sub\\..\\..\\Calc", "out/Sub/../../"},
    {"out", "", "../out2/Calc", "out/../out2/", kLinuxSlashInName},  // a sibling that shares the prefix
    {"out", "", "../out2/Calc", "out/", kWindowsSlashInName},
    {"out", "", "..\\out2\\Calc", "out/../out2/"},
    {"out", "..;out2", "Calc", "out/../out2/"},
    {"", "", kUnique, "/"},
    {"", "G", kUnique, "/G/"},
};

// The working directory is three levels down in a fresh directory, so that
// every way out still lands somewhere the test can see.
class Containment : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Containment, RefusesEveryWayOutOfPathName) {
  const RefusalCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  std::string cwd = dir.makeDir("a/b/c");
  writeLibrary(cwd + "/lib.qfl", {function(c.name, "escaped", c.groupPath), function("After", "after")});
  TreeSnapshot before = snapshotTree(dir.path());
  RunResult run =
      runQuillsep({"lib.qfl", shownPath(c.pathName), "*", "/d"}, {.cwd = cwd, .stdinBytes = "N\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, dirFailure(c.targetDir));
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(treePaths(snapshotTree(dir.path())), ElementsAreArray(treePaths(before)));
  if (c.pathName.empty()) {
    EXPECT_FALSE(pathExists("/" + kUnique + ".qef"));
    EXPECT_FALSE(pathExists("/G/" + kUnique + ".qef"));
    unlink(("/" + kUnique + ".qef").c_str());
    unlink(("/G/" + kUnique + ".qef").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(TargetPath, Containment, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           // Named without the process's own id, which differs from run to run.
                           const RefusalCase& c = info.param;
                           const std::string name = c.name == kUnique ? "unique name" : c.name;
                           return test::caseName(c.pathName + " " + c.groupPath + " " + name, info.index);
                         });

TEST(TargetPath, RefusedEntryAnsweredYesGoesOnWithTheNextEntry) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("..\\Calc", "escaped"), function("After", "after")});
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = "y\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, dirFailure("out/../") + extracted("out/After.qef"));
  EXPECT_THAT(treePaths(snapshotTree(dir.path())), ElementsAreArray({"lib.qfl", "out/", "out/After.qef"}));
}

// With the current directory removed under the run, absolute names still
// work; a relative PathName cannot be placed and ends the run.
TEST(TargetPath, CurrentDirectoryGoneLeavesAbsoluteNamesWorking) {
  QUILL_ONLY_ON(System::kLinux,
                "a working directory removed before the run (Windows removes no directory in use as one, and "
                "wine would start the program in the Windows directory)");
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "c", "Math")});
  const std::string gone = dir.makeDir("gone");
  auto runInGone = [&](const std::string& pathName) {
    return runProcess("/bin/sh", {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" \"$3\" \"$4\" '*' /d", "sh",
                                  gone, quillsepPath(), dir / "lib.qfl", pathName});
  };
  RunResult run = runInGone(dir / "out");
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(dir / "out/Math/Calc.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/Math/Calc.qef"), "c");

  std::filesystem::create_directory(gone);
  run = runInGone("out");
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("FileError", "quillsep"));
  EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), "Cannot read \".\": No such file or directory.\n\n");
}

}  // namespace
}  // namespace quill::e2e
