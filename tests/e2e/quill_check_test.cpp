// quill check: each kind of finding by a small fixture, and the findings
// agreeing with a real round trip through quillsep and quillpack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/e2e/library_file.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/target_platform.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

// Gives a row an explicit position, for fixtures whose numbering is itself what is tested. The row
// is taken by value, so the caller's row is left alone.
FunctionRow at(int64_t position, FunctionRow row) {
  row.position = position;
  return row;
}

// Replaces the time stamp with any cell, in this file null(), for rows without a date.
FunctionRow withModified(FunctionRow row, Cell modified) {
  row.modified = std::move(modified);
  return row;
}

// Replaces the source with any cell, text or blob. The fixtures use it for sources holding a zero
// byte, built as std::string with an explicit length because a plain literal would be cut at that
// byte.
FunctionRow withSource(FunctionRow row, Cell source) {
  row.source = std::move(source);
  return row;
}

// One library and what check must print about it. The table fills the fields by order, and `only`
// stands last with a default so that most cases can leave it out.
struct CheckCase {
  const char* what;
  std::vector<FunctionRow> rows;  // positions 1, 2 ... unless given
  // Passed between "check" and the library's name. The round-trip test does not pass them on; it
  // uses them only to decide whether to skip the case.
  std::vector<std::string> options;
  // Also decides the expected exit status: empty means 0, anything else 1.
  std::string out;  // Linux form
  // Without a value the case runs on both systems.
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(CheckCase)

// Each kind of finding by a small fixture.
const std::vector<CheckCase> kCheckCases = {
    {"a time stamp with a fraction",
     {function("Sine", "s", "Math", "2021-03-04 09:15:50.250")},
     {},
     "1\ttime\tMath\tSine\trounded to two seconds: comes back as 2021-03-04 09:15:50\n"},
    {"a time stamp with odd seconds and a T",
     {function("Sine", "s", "", "2021-03-04T09:15:51")},
     {},
     "1\ttime\t\tSine\trounded to two seconds: comes back as 2021-03-04 09:15:50\n"},
    {"no time stamp",
     {withModified(function("Main", "m"), null())},
     {},
     "1\tundated\t\tMain\tno time stamp: left undated, it comes back as the time of the extraction\n"},
    {"a time stamp before 1980",
     {function("Old", "o", "", "1979-12-31 23:59:58")},
     {},
     "1\tundated\t\tOld\ta time stamp no file date can hold: left undated, it comes back as the time of "
     "the extraction\n"},
    {"a zero byte in the source",
     {withSource(function("Cut", ""), text(std::string("ab\0cd", 5)))},
     {},
     "1\tzero\t\tCut\tthe source ends at its zero byte: 2 of 5 bytes come back\n"},
    {"a name holding a separator",
     {function("A\\B", "x", "G")},
     {},
     "1\tseparator\tG\tA\\B\tthe name holds a directory separator: comes back as \"B\" in group \"G;A\"\n"},
    {"a name holding a slash",
     {function("A/B", "x", "G")},
     {},
     "1\tseparator\tG\tA/B\tthe name holds a directory separator: comes back as \"B\" in group \"G;A\"\n",
     OnlyOn{System::kLinux, "the slash as quillsep's separator"}},
    {"a group holding a backslash",
     {function("F", "x", "A\\B")},
     {},
     "1\tseparator\tA\\B\tF\ta group holds a directory separator: comes back as \"F\" in group \"A;B\"\n"},
    {"empty groups",
     {function("F", "x", "G;;H;")},
     {},
     "1\tempty-group\tG;;H;\tF\tthe group path has empty groups: comes back as \"F\" in group \"G;H\"\n"},
    {"a group the file system resolves",
     {function("F", "x", "Tools;..")},
     {},
     "1\tdot-group\tTools;..\tF\ta group is \".\" or \"..\", which the file system resolves: comes back as "
     "\"F\" in group \"\"\n"},
    {"a look-alike in a group",
     {function("F", "x", "I\xEF\xBC\x8FO")},
     {},
     "1\tlook-alike\tI\xEF\xBC\x8FO\tF\ta group holds a look-alike itself: comes back as \"F\" in group "
     "\"I/O\"\n",
     OnlyOn{System::kLinux, "a code page holding the look-alikes"}},
    {"two functions on one path",
     {function("Calc", "one", "Math"), function("Calc", "two", "Math")},
     {},
     "2\tcollision\tMath\tCalc\tposition 1 writes the same file first: this one is not written\n"},
    {"a file where a directory goes",
     {function("B", "file", "A"), function("C", "x", "A;B.qef")},
     {},
     "2\tcollision\tA;B.qef\tC\tthe file of position 1 stands where its directory goes: it is not "
     "written\n"},
    {"names that differ in case only",
     {function("Calc", "one"), function("CALC", "two")},
     {},
     "2\tcollision\t\tCALC\tposition 1 writes the same file first: this one is not written\n",
     OnlyOn{System::kWindows, "names compared without regard to case"}},
    {"names that differ in case only, judged for Windows",
     {function("Calc", "one"), function("CALC", "two")},
     {"--system", "windows"},
     "2\tcollision\t\tCALC\tposition 1 writes the same file first: this one is not written\n"},
    {"a path that leaves the directory",
     {function("../Out", "x")},
     {},
     "1\trefused\t\t../Out\tthe path leaves the directory: quillsep does not write it\n"},
    {"a name too long for Linux",
     {function(std::string(252, 'n'), "x")},
     {"--system=linux"},
     "1\trefused\t\t" + std::string(252, 'n') + "\t\"" + std::string(252, 'n') +
         ".qef\" is a name longer than 255 bytes: Linux cannot make it\n"},
    {"a device name, judged for Windows",
     {function("Con", "x"), function("F", "y", "LPT1.txt"), function("nul.txt", "z")},
     {"--system", "windows"},
     "1\trefused\t\tCon\t\"Con.qef\" is a device name on Windows: Windows cannot make it\n"
     "2\trefused\tLPT1.txt\tF\t\"LPT1.txt\" is a device name on Windows: Windows cannot make it\n"
     "3\trefused\t\tnul.txt\t\"nul.txt.qef\" is a device name on Windows: Windows cannot make it\n"},
    {"characters Windows refuses, judged for Windows",
     {function("Why?", "x"), function("F", "y", "Tools.")},
     {"--system", "windows"},
     "1\trefused\t\tWhy?\t\"Why?.qef\" is a character Windows refuses in names: Windows cannot make it\n"
     "2\trefused\tTools.\tF\t\"Tools.\" is a directory name ending in a dot or a space, which Windows "
     "drops: "
     "Windows cannot make it\n"},
    {"positions that packing renumbers",
     {at(1, function("Zed", "z")), at(2, function("Abc", "a"))},
     {},
     "-\tpositions\t\t\tpacking numbers the functions 1 to 2 in path order\n"},
    {"positions with a gap",
     {at(1, function("Abc", "a")), at(5, function("Zed", "z"))},
     {},
     "-\tpositions\t\t\tpacking numbers the functions 1 to 2 in path order\n"},
    {"nothing lost", {function("Abc", "a"), function("Calc", "c", "Math")}, {}, ""},
};

// The fixture has no state of its own. Both TEST_P bodies below run once for each entry of
// kCheckCases, so a new entry is checked against its expected text and against a real round trip.
class QuillCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(QuillCheck, NamesEachWayAFunctionDoesNotComeBack) {
  QUILL_ONLY_ON(GetParam().only);
  const TempDir work;
  writeLibrary(work / "lib.qfl", GetParam().rows);
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("lib.qfl");
  const RunResult run = runQuill(args, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, GetParam().out.empty() ? 0 : 1) << run.describe();
  EXPECT_EQ(run.out, withLineBreaks(GetParam().out));
  // Findings are results, not errors: they go to standard output, and standard error stays empty
  // even when the status is 1.
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuillCheck, ::testing::ValuesIn(kCheckCases), test::CaseName());

// The positions of the rows that do not come back: each row of the
// library whose content (positions aside) is not among the rows that
// quillsep ... /d, answered "O", and quillpack give back.
std::set<int64_t> positionsLost(const TempDir& work, const RunOptions& options) {
  // The names are relative, so `options` must set the working directory to `work`; otherwise the
  // programs would use other files than the ones read back below.
  const RunResult extract = extractAnsweringO({"lib.qfl", "out", "*", "/d"}, options, work / "out");
  // Success is expected even for libraries with functions that quillsep does not write, such as
  // "../Out". Such a loss shows in the comparison of rows, not in the status.
  EXPECT_EQ(extract.exitStatus, 0) << extract.describe();
  std::filesystem::create_directories(work / "out");  // nothing written is an empty tree
  const RunResult pack = runQuillpack({"back.qfl", "out"}, options);
  EXPECT_EQ(pack.exitStatus, 0) << pack.describe();
  // A multiset, because rows may be equal in content and each row given back may account for only
  // one original. If two equal rows go in and one comes back, the one read first is matched and
  // the other is lost.
  std::multiset<RowContent> back;
  for (const LibraryRow& row : readLibraryRows(work / "back.qfl")) back.insert(contentOf(row));
  std::set<int64_t> lost;
  for (const LibraryRow& row : readLibraryRows(work / "lib.qfl")) {
    const auto found = back.find(contentOf(row));
    if (found == back.end()) {
      lost.insert(row.position);
    } else {
      // Erasing by iterator removes this one entry; erasing by value would remove every equal one.
      back.erase(found);
    }
  }
  return lost;
}

// Collects the positions that check's output names. Lines starting with "-" speak of the library's
// numbering as a whole, which the round trip leaves out of its comparison too. The result is a
// set, so a function with several findings counts once.
std::set<int64_t> positionsFound(const std::string& checkOut) {
  std::set<int64_t> found;
  for (const std::string& line : outputLines(checkOut))
    if (!line.empty() && line[0] != '-') found.insert(std::stoll(line));
  return found;
}

// The fixtures of the kinds, and libraries that mix them, judged by the
// rules of the system that runs the round trip.
TEST_P(QuillCheck, AgreesWithARealRoundTrip) {
  QUILL_ONLY_ON(GetParam().only);
  // The round trip can only follow the rules of the system it runs on. Searching within each
  // option catches both spellings, "--system" followed by "windows" and "--system=windows".
  const char* other = targetSystem() == System::kWindows ? "linux" : "windows";
  for (const std::string& option : GetParam().options)
    if (option.find(other) != std::string::npos) GTEST_SKIP() << "judged by the other system's rules";
  const TempDir work;
  writeLibrary(work / "lib.qfl", GetParam().rows);
  const RunOptions options{.cwd = work.path()};
  // Run without the case's options, so that check applies its default rules.
  const RunResult check = runQuill({"check", "lib.qfl"}, options);
  ASSERT_LE(check.exitStatus, 1) << check.describe();
  // Comparing whole sets fails the test both for a loss that check missed and for a finding about
  // a function that does come back.
  EXPECT_EQ(positionsFound(check.out), positionsLost(work, options)) << check.out;
}

// A plain TEST can share the name QuillCheck with the parameterized suite, because the
// instantiated one is called Kinds/QuillCheck.
TEST(QuillCheck, AgreesWithARealRoundTripOfAMixedLibrary) {
  const TempDir work;
  // Positions follow the order here, 1 to 13, and the expected sets at the end rely on them: add
  // new rows at the end, or adjust those numbers.
  std::vector<FunctionRow> rows = {
      function("Calc", "c\n", "Math"),
      function("Calc", "again", "Math"),
      function("Sine", "s", "Math;Trig", "2021-03-04 09:15:51.250"),
      withModified(function("Main", "m"), null()),
      function("A\\B", "x", "G;;H"),
      function("../Out", "o"),
      withSource(function("Cut", ""), blob(std::string("a\0b", 3))),
      function("F", "f", "Tools;..;X"),
      function("Fine", "fine\r\n", "Text"),
      function("CON", "device"),
      function("Case", "one", "Text"),
      function("CASE", "two", "TEXT"),
      function(std::string(300, 'n'), "long"),
  };
  writeLibrary(work / "lib.qfl", rows);
  const RunOptions options{.cwd = work.path()};
  const RunResult check = runQuill({"check", "lib.qfl"}, options);
  ASSERT_EQ(check.exitStatus, 1) << check.describe();
  EXPECT_EQ(positionsFound(check.out), positionsLost(work, options)) << check.out;
  // The same with a pattern: only the selected functions are judged.
  const RunResult some = runQuill({"check", "lib.qfl", "^c"}, options);
  // "^c" selects the names starting with c in either case: Calc (1 and 2), Cut (7), CON (10), Case
  // (11) and CASE (12). On both systems the second Calc meets the first one's file and Cut ends at
  // its zero byte. Windows adds CON, a device name, and CASE, whose path differs from that of Case
  // only in case. Losses outside the pattern, such as Main at 4, must not appear.
  const std::set<int64_t> expected =
      targetSystem() == System::kWindows ? std::set<int64_t>{2, 7, 10, 12} : std::set<int64_t>{2, 7};
  EXPECT_EQ(positionsFound(some.out), expected) << some.out;
}

}  // namespace
}  // namespace quill::e2e
