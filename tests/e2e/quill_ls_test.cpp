// quill ls and quill cat: what a library holds, without extracting it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/library_file.h"
#include "tests/e2e/quill_support.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

// Positions with gaps, a fraction and a "T" kept as stored, no stamp, a
// zero byte that ends what quillsep writes, a name quillsep refuses to
// write outside the directory.
std::vector<FunctionRow> sampleRows() {
  FunctionRow undated = function("Main", "main\n");
  undated.modified = null();
  // Leaves a gap of 3 to 6 after the two rows before it; the rows after it carry on at 8 and 9.
  undated.position = 7;
  FunctionRow cut = function("Cut", "", "Text");
  // The length is given because a string made from the bare literal would stop at the zero byte
  // and store just "ab".
  cut.source = text(std::string("ab\0cd", 5));
  FunctionRow escaping = function("../Out", "x", "");
  // The order matters: the JSON test pairs its paths and digests with these rows by index, so a
  // row put in the middle shifts those tables.
  return {function("Calc", "x = 1\n", "Math", "2021-03-04 09:15:50"),
          function("Sine", "sin\n", "Math;Trig", "2021-03-04T09:15:51.700"), undated, cut, escaping};
}

TEST(QuillLs, ListsEveryFunctionInListOrder) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", sampleRows());
  const RunResult run = runQuill({"ls", "lib.qfl"}, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  // Columns are position, stamp, size, group path and name. The size counts the bytes written, so
  // "x = 1\n" gives 6 and Cut gives 2, though five bytes are stored. Main has neither stamp nor
  // group path, which leaves two empty columns.
  EXPECT_EQ(run.out, withLineBreaks("1\t2021-03-04 09:15:50\t6\tMath\tCalc\n"
                                    "2\t2021-03-04T09:15:51.700\t4\tMath;Trig\tSine\n"
                                    "7\t\t5\t\tMain\n"
                                    "8\t2021-03-04 09:15:50\t2\tText\tCut\n"
                                    "9\t2021-03-04 09:15:50\t1\t\t../Out\n"));
}

TEST(QuillLs, ThePatternSelectsAsQuillsepsFilterDoes) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", sampleRows());
  // Letter case does not matter to the pattern: CALC finds Calc and s finds Sine, while Main, Cut
  // and ../Out start with neither.
  const RunResult run = runQuill({"ls", "lib.qfl", "^(CALC|s)"}, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, withLineBreaks("1\t2021-03-04 09:15:50\t6\tMath\tCalc\n"
                                    "2\t2021-03-04T09:15:51.700\t4\tMath;Trig\tSine\n"));
}

// The patterns that select every function, as quillsep takes them.
class QuillLsEverything : public ::testing::TestWithParam<std::string> {};

TEST_P(QuillLsEverything, IsListedForAPatternThatSelectsAll) {
  const TempDir work;
  writeLibrary(work / "lib.qfl", sampleRows());
  EXPECT_EQ(runQuill({"ls", "lib.qfl", GetParam()}, {.cwd = work.path()}).out,
            runQuill({"ls", "lib.qfl"}, {.cwd = work.path()}).out);
}

INSTANTIATE_TEST_SUITE_P(QuillLs, QuillLsEverything, ::testing::Values("*", ""),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, and no empty one, so neither "*" nor "" could stand
                           // for itself.
                           return std::string(info.param.empty() ? "AnEmptyPattern" : "AStar");
                         });

// Control characters in names reach a terminal escaped, as quillsep's
// progress lines do, and a pipe as they are.
TEST(QuillLs, EscapesNamesOnATerminalOnly) {
  QUILL_ONLY_ON(System::kLinux, "pseudo-terminals");
  if (!terminalUnavailable().empty()) GTEST_SKIP() << terminalUnavailable();
  const TempDir work;
  writeLibrary(work / "lib.qfl", {function("A\x1b[2J", "", "G\tH")});
  const RunResult terminal =
      runQuill({"ls", "lib.qfl"}, {.cwd = work.path(), .stdoutMode = StdoutMode::kTerminal});
  // Each control character becomes a backslash and three octal digits: tab, 9, is \011 and escape,
  // 27, is \033. The tabs between columns stay raw.
  EXPECT_EQ(terminal.out, "1\t2021-03-04 09:15:50\t0\tG\\011H\tA\\033[2J\n");
  const RunResult pipe = runQuill({"ls", "lib.qfl"}, {.cwd = work.path()});
  EXPECT_EQ(pipe.out, "1\t2021-03-04 09:15:50\t0\tG\tH\tA\x1b[2J\n");
}

// Read back, every object gives the row it came from; the digest and size
// are those of what quillsep writes; the path is where "quillsep LIB . '*'
// /d" writes it.
TEST(QuillLs, JsonLinesGiveTheLibraryBack) {
  const TempDir work;
  std::vector<FunctionRow> rows = sampleRows();
  // Texts that are no UTF-8, and UTF-8 with characters JSON escapes: in
  // the UTF-8 of the Linux runs (in code page 1252 the first would convert
  // and the second become other characters).
  const bool utf8 = targetSystem() == System::kLinux;
  if (utf8) {
    // These two rows land at index 5 and 6, which the path table and the last checks rely on. 0xE9
    // with nothing after it is an unfinished UTF-8 sequence, and 0xFF never occurs in UTF-8.
    rows.push_back(function("Latin\xE9", "y", "Gr\xFF"));
    rows.push_back(function("Quote\"\\\n", "z", "I\xEF\xBC\x8FO"));
  }
  writeLibrary(work / "lib.qfl", rows);
  const RunResult run = runQuill({"ls", "--json", "lib.qfl"}, {.cwd = work.path()});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  const std::vector<std::string> lines = outputLines(run.out);
  const std::vector<LibraryRow> library = readLibraryRows(work / "lib.qfl");
  // Must stop the test on a mismatch, as the loop uses one index for both vectors.
  ASSERT_EQ(lines.size(), library.size()) << run.out;
  const std::string sep(1, pathSeparator());
  const std::vector<std::optional<std::string>> paths = {
      "Math" + sep + "Calc.qef",
      "Math" + sep + "Trig" + sep + "Sine.qef",
      "Main.qef",
      "Text" + sep + "Cut.qef",
      std::nullopt,
      "Gr\xFF" + sep + "Latin\xE9.qef",
      "I\xEF\xBC\x8FO" + sep + "Quote\"" + sep + "\n.qef"};  // the backslash separates
  // A null entry means that just the length of the digest is checked for that row.
  const std::vector<const char*> digests = {
      "9e26bf369911c45c243c684147b23fc9e1dcfcf257d299a1c632016a6fcd33f4",
      "cbc5e669c9a7f667095c2ca27a78b72732cad84e8fa223ae76a308e22b73c509",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const std::map<std::string, JsonValue> object = parseJsonLine(lines[i]);
    const LibraryRow& row = library[i];
    EXPECT_EQ(object.at("position").number, row.position);
    EXPECT_EQ(object.at("name").bytes, row.name.value_or(""));
    EXPECT_EQ(object.at("group_path").bytes, row.groupPath.value_or(""));
    // A missing stamp has to come as JSON null, unlike a missing name or group path, which is
    // expected as an empty string.
    if (row.modified) {
      EXPECT_EQ(object.at("modified").bytes, *row.modified);
    } else {
      EXPECT_EQ(object.at("modified").kind, JsonValue::Kind::kNull);
    }
    // Without a zero byte find gives npos and substr keeps the whole text, so "sin\n" stays 4
    // bytes; "ab\0cd" is cut at index 2 to "ab".
    const std::string written = row.source.value_or("").substr(0, row.source.value_or("").find('\0'));
    EXPECT_EQ(object.at("size").number, static_cast<int64_t>(written.size()));
    EXPECT_EQ(object.at("sha256").bytes.size(), 64u);
    if (digests[i] != nullptr) {
      EXPECT_EQ(object.at("sha256").bytes, digests[i]);
    }
    if (paths[i]) {
      EXPECT_EQ(object.at("path").bytes, *paths[i]);
    } else {
      EXPECT_EQ(object.at("path").kind, JsonValue::Kind::kNull);
    }
  }
  // Bytes that are no UTF-8 come as the hexadecimal object; text as a string.
  if (utf8) {
    // Both forms decode into the same bytes member, so the comparisons in the loop cannot tell
    // them apart; the kind can.
    EXPECT_EQ(parseJsonLine(lines[5]).at("name").kind, JsonValue::Kind::kBytes);
    EXPECT_EQ(parseJsonLine(lines[6]).at("name").kind, JsonValue::Kind::kString);
  }
}

struct CatCase {
  const char* what;
  // What follows "cat lib.qfl": a name, then optionally a group path. An empty second argument
  // means the top level, whereas leaving it out looks in every group.
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // Linux form
};
QUILL_PRINTS_AS_ITS_WHAT(CatCase)

class QuillCat : public ::testing::TestWithParam<CatCase> {};

TEST_P(QuillCat, WritesTheBytesQuillsepWrites) {
  const TempDir work;
  std::vector<FunctionRow> rows = sampleRows();
  // With the next row, this puts Calc in Math, in Tools and at the top level, which makes the bare
  // name ambiguous. The two Twin rows share one group, where the first in list order is chosen.
  rows.push_back(function("Calc", "other\r\n", "Tools"));
  rows.push_back(function("Calc", "third", ""));
  rows.push_back(function("Twin", "first", "G"));
  rows.push_back(function("Twin", "second", "G"));
  writeLibrary(work / "lib.qfl", rows);
  std::vector<std::string> args = {"cat", "lib.qfl"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult run = runQuill(args, {.cwd = work.path()});
  EXPECT_EQ(run.exitStatus, GetParam().status) << run.describe();
  // Source bytes are compared as stored, so the "\r\n" of the Tools row must come through
  // unchanged.
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, withLineBreaks(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuillCat,
                         ::testing::ValuesIn(std::vector<CatCase>{
                             {"one of that name", {"Sine"}, 0, "sin\n", ""},
                             {"up to its zero byte", {"Cut"}, 0, "ab", ""},
                             {"by its group", {"Calc", "Tools"}, 0, "other\r\n", ""},
                             {"at the top level", {"Calc", ""}, 0, "third", ""},
                             {"the first of several in one group", {"Twin"}, 0, "first", ""},
                             {"names compared byte for byte",
                              {"calc", "Math"},
                              1,
                              "",
                              "quill: no function named \"calc\" in group \"Math\"\n"},
                             {"no such function", {"Cos"}, 1, "", "quill: no function named \"Cos\"\n"},
                             {"several of that name",
                              {"Calc"},
                              1,
                              "",
                              "quill: 3 functions are named \"Calc\"; name the group path of one:\n"
                              "quill:   \"Math\"\nquill:   \"Tools\"\nquill:   \"\"\n"},
                         }),
                         test::CaseName());

}  // namespace
}  // namespace quill::e2e
