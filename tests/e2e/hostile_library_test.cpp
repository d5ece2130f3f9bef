// Libraries made to hurt: every byte value in names and group paths,
// names and paths too long for the file system, deep nesting, every way to
// climb out of PathName, shell and format syntax, duplicates, values of
// every storage class and time stamps at and past the edges. Each row
// states what the run prints and writes, and every row checks that nothing
// outside PathName changed: not the library, not its directory, not a
// sibling directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/hostile_support.h"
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
using ::testing::HasSubstr;

struct Outcome {
  int exitStatus = 0;
  std::string out{};
  // Paths below PathName in byte order, directories ending in "/"; nullopt
  // where the tree is deeper than a path can name.
  std::optional<std::vector<std::string>> tree = std::vector<std::string>{};
  std::map<std::string, std::string> files{};  // path below PathName -> bytes
  std::string reportKind{};                    // with exit status 1
  std::string reportText{};                    // found in the report's message
  std::vector<std::string> mustNotExist{};     // absolute paths
};

struct HostileCase {
  std::string what;
  std::vector<FunctionRow> rows{};
  LibrarySchema schema{};
  std::vector<std::string> tail{};  // arguments after PathName
  std::string answers{};
  Outcome expected{};
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(HostileCase)

// Where a file name takes any byte but "/" as it is: Windows refuses control
// characters and <>:"/\|?* in names and keeps names in UTF-16, made through
// the code page.
const OnlyOn kLinuxNameBytes{System::kLinux, "every byte but \"/\" in a file name, kept as it is"};
// Where a "/" in a function name ends the directory part: on Windows only a
// backslash or a colon does.
const OnlyOn kLinuxSlashInName{System::kLinux, "a \"/\" in a function name as a separator of its directory"};
// Where a ".." in the directory part of a path is resolved before the
// directory is made, so that the level before it is not made: on Windows,
// whose paths are resolved so. On Linux every level is made.
const OnlyOn kWindowsDotDotResolved{System::kWindows, "\"..\" resolved before the directory is made"};

std::string hex2(int byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// The look-alike that a group name gets for a reserved character, in the
// UTF-8 that the C locale uses; empty for every other byte.
std::string lookAlike(char c) {
  switch (c) {
    case '/':
      return "\uFF0F";
    case '|':
      return "\uFF5C";
    case '>':
      return "\u3009";
    case '<':
      return "\u3008";
    case ':':
      return "\uFF1A";
    case '+':
      return "\uFF0B";
    case '*':
      return "\uFF0A";
    case '?':
      return "\uFF1F";
    case '"':
      return "\u201C";
    case '=':
      return "\uFF1D";
    case ',':
      return "\uFF0C";
    default:
      return "";
  }
}

std::vector<std::string> paths(std::initializer_list<std::string> list) {
  std::set<std::string> sorted(list);
  return {sorted.begin(), sorted.end()};
}

bool isSeparatorInName(char c) { return c == '/' || c == '\\'; }

// The sorted paths of a set of files below PathName, with every directory
// that leads to them.
std::vector<std::string> treeOf(const std::vector<std::string>& files) {
  std::set<std::string> paths;
  for (const std::string& file : files) {
    paths.insert(file);
    for (size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
      paths.insert(file.substr(0, slash + 1));
    }
  }
  return {paths.begin(), paths.end()};
}

// Every byte 1..255 inside a function name ("n<hex><byte>e"), optionally
// below a plain group with "d".
HostileCase everyByteInNames(bool withGroup) {
  HostileCase c{withGroup ? "every byte in names, with d and a group" : "every byte in names", {}};
  std::vector<std::string> files;
  const std::string sub = withGroup ? "G/" : "";
  for (int byte = 1; byte <= 255; ++byte) {
    const char b = static_cast<char>(byte);
    const std::string name = 'n' + hex2(byte) + b + "e";
    c.rows.push_back(function(name, "body " + hex2(byte), withGroup ? "G" : "Ignored"));
    const std::string shown = 'n' + hex2(byte) + (isSeparatorInName(b) ? '/' : b) + "e";
    c.expected.out += extracted("out/" + sub + shown + ".qef");
    files.push_back(sub + shown + ".qef");
    c.expected.files[sub + shown + ".qef"] = "body " + hex2(byte);
  }
  if (withGroup) c.tail = {"*", "/d"};
  c.expected.tree = treeOf(files);
  c.only = kLinuxNameBytes;
  return c;
}

// Every byte 1..255 inside a group name ("g<hex><byte>h"), with and
// without "d".
HostileCase everyByteInGroups(bool withD) {
  HostileCase c{withD ? "every byte in group paths, with d" : "every byte in group paths, without d", {}};
  std::vector<std::string> files;
  for (int byte = 1; byte <= 255; ++byte) {
    const char b = static_cast<char>(byte);
    const std::string name = 'F' + hex2(byte);
    c.rows.push_back(function(name, "x", 'g' + hex2(byte) + b + "h"));
    std::string sub;
    if (withD) {
      const std::string middle = b == ';' || b == '\\'  ? std::string("/")
                                 : lookAlike(b).empty() ? std::string(1, b)
                                                        : lookAlike(b);
      sub = 'g' + hex2(byte) + middle + "h/";
    }
    c.expected.out += extracted("out/" + sub + name + ".qef");
    files.push_back(sub + name + ".qef");
  }
  if (withD) {
    c.tail = {"*", "/d"};
    c.only = kLinuxNameBytes;
  }
  c.expected.tree = treeOf(files);
  return c;
}

FunctionRow withCells(Cell name, Cell groupPath, Cell modified, Cell source) {
  FunctionRow row;
  row.name = std::move(name);
  row.groupPath = std::move(groupPath);
  row.modified = std::move(modified);
  row.source = std::move(source);
  return row;
}

// A table whose columns carry no declared type, so that numbers keep their
// storage class, filled by `inserts`.
LibrarySchema untypedTable(const std::string& inserts) {
  LibrarySchema schema;
  schema.withTable = false;
  schema.extraSql =
      "CREATE TABLE functions (position INTEGER PRIMARY KEY, name, group_path, modified, source);" + inserts;
  return schema;
}

HostileCase malformedStamp(const std::string& what, Cell modified, const std::string& shown) {
  FunctionRow bad = function("Bad", "b");
  bad.modified = std::move(modified);
  return {"modified " + what,
          {function("Good", "g"), bad},
          {},
          {},
          {},
          {.exitStatus = 1,
           .reportKind = "LibraryFileError",
           .reportText = "holds a malformed modified value at position 2: \"" + shown + "\""}};
}

const std::string kUnique = "quill-escape-" + std::to_string(getpid());

// A table of cases, each a few lines, not one long piece of logic.
// NOLINTNEXTLINE(readability-function-size)
std::vector<HostileCase> hostileCases() {
  std::vector<HostileCase> cases = {everyByteInNames(false), everyByteInNames(true), everyByteInGroups(true),
                                    everyByteInGroups(false)};
  const std::string longName(251, 'x');  // with ".qef" the longest name a file may have
  const std::string tooLong(252, 'x');
  const std::string longGroup(256, 'g');
  std::string deepGroups;  // 1000 levels
  std::string deepPath;
  for (int i = 0; i < 1000; ++i) {
    deepGroups += i == 0 ? "g" : ";g";
    deepPath += "g/";
  }
  std::string beyondPathMax;  // 25 levels of 200 bytes: more than PATH_MAX
  std::string beyondShown;
  for (int i = 0; i < 25; ++i) {
    beyondPathMax += (i == 0 ? "" : ";") + std::string(200, 'p');
    beyondShown += std::string(200, 'p') + "/";
  }
  std::string farOut;
  std::string farOutBackslashes;
  for (int i = 0; i < 40; ++i) {
    farOut += "../";
    farOutBackslashes += "..\\";
  }

  const std::vector<HostileCase> more = {
      // Names and paths the file system refuses.
      {"a name of 251 bytes (the longest file name with .qef)",
       {function(longName, "l")},
       {},
       {},
       {},
       {.out = extracted("out/" + longName + ".qef"), .tree = paths({longName + ".qef"})}},
      {"a name one byte too long",
       {function(tooLong, "l"), function("After", "a")},
       {},
       {},
       "Y\n",
       {.out = writeFailure("out/" + tooLong + ".qef") + extracted("out/After.qef"),
        .tree = paths({"After.qef"})}},
      {"the longest name, whose .stm name is too long",
       {function(longName, "l")},
       {},
       {"*", "/o"},
       "N\n",
       {.out = writeFailure("out/" + longName + ".qef"),
        .tree = paths({longName + ".qef"}),
        .files = {{longName + ".qef", "l"}}}},
      {"a group name too long",
       {function("F", "f", longGroup)},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/" + longGroup + "/"), .tree = paths({})}},
      {"a name longer than PATH_MAX",
       {function(std::string(5000, 'n'), "n")},
       {},
       {},
       "N\n",
       {.out = writeFailure("out/" + std::string(5000, 'n') + ".qef"), .tree = paths({})}},
      {"group levels longer than PATH_MAX together",
       {function("F", "f", beyondPathMax)},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/" + beyondShown), .tree = std::nullopt}},
      {"a thousand nested groups",
       {function("F", "deep", deepGroups)},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out/" + deepPath + "F.qef"),
        .tree = treeOf({deepPath + "F.qef"}),
        .files = {{deepPath + "F.qef", "deep"}}}},

      // Every way out of PathName is refused; the next function still runs.
      {"group ..",
       {function("F", "f", ".."), function("After", "a")},
       {},
       {"*", "/d"},
       "Y\n",
       {.out = dirFailure("out/../") + extracted("out/After.qef"), .tree = paths({"After.qef"})}},
      {"groups ..;..",
       {function("F", "f", "..;..")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/../../"), .tree = paths({})}},
      {"groups Tools;..;..",
       {function("F", "f", "Tools;..;..")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/Tools/../../"), .tree = paths({})}},
      {"group ..\\..",
       {function("F", "f", "..\\..")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/../../"), .tree = paths({})}},
      {"groups ..;sibling",
       {function("F", "f", "..;sibling")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/../sibling/"), .tree = paths({})}},
      {"groups ..;out2 (a sibling sharing the prefix)",
       {function("F", "f", "..;out2")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = dirFailure("out/../out2/"), .tree = paths({})}},
      {"name ../x",
       {function("../x", "f")},
       {},
       {},
       "N\n",
       {.out = dirFailure("out/../"), .tree = paths({})},
       kLinuxSlashInName},
      {"name ..\\x",
       {function("..\\x", "f")},
       {},
       {},
       "N\n",
       {.out = dirFailure("out/../"), .tree = paths({})}},
      {"name a/../../lib (onto the library)",
       {function("a/../../lib", "f")},
       {},
       {},
       "N\n",
       {.out = dirFailure("out/a/../../"), .tree = paths({})},
       kLinuxSlashInName},
      {"a name that climbs far past the root",
       {function(farOut + kUnique, "f")},
       {},
       {},
       "N\n",
       {.out = dirFailure("out/" + farOut), .tree = paths({}), .mustNotExist = {"/" + kUnique + ".qef"}},
       kLinuxSlashInName},
      {"a name that climbs far past the root with backslashes",
       {function(farOutBackslashes + kUnique, "f")},
       {},
       {},
       "N\n",
       {.out = dirFailure("out/" + farOut), .tree = paths({}), .mustNotExist = {"/" + kUnique + ".qef"}}},
      {"a group and a name that climb out and back in",
       {function("../out/Back", "f", "G")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = extracted("out/G/../out/Back.qef"), .tree = paths({"G/", "out/", "out/Back.qef"})},
       kLinuxSlashInName},
      // Windows resolves ".." before it makes a directory: G is not made.
      {"a group and a name that climb out and back in with backslashes",
       {function("..\\out\\Back", "f", "G")},
       {},
       {"*", "/d"},
       "N\n",
       {.out = extracted("out/G/../out/Back.qef"), .tree = paths({"out/", "out/Back.qef"})},
       kWindowsDotDotResolved},

      // Names that only look like a way out stay inside.
      {"absolute-looking and dot names",
       {function("/etc/x", "1"), function(".", "2"), function("..", "3"), function("/", "4"),
        function("F", "5", "."), function("G", "6", ";;"), function("H", "7", "Tools;..")},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out//etc/x.qef") + extracted("out/..qef") + extracted("out/...qef") +
               extracted("out//.qef") + extracted("out/./F.qef") + extracted("out////G.qef") +
               extracted("out/Tools/../H.qef"),
        .tree = paths({".qef", "..qef", "...qef", "F.qef", "G.qef", "H.qef", "Tools/", "etc/", "etc/x.qef"}),
        .files = {{"etc/x.qef", "1"},
                  {"..qef", "2"},
                  {"...qef", "3"},
                  {".qef", "4"},
                  {"F.qef", "5"},
                  {"G.qef", "6"},
                  {"H.qef", "7"}}},
       kLinuxSlashInName},
      // Windows resolves ".." before it makes a directory: Tools is not made.
      {"absolute-looking names with backslashes, and dot names",
       {function("\\etc\\x", "1"), function(".", "2"), function("..", "3"), function("\\", "4"),
        function("F", "5", "."), function("G", "6", ";;"), function("H", "7", "Tools;..")},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out//etc/x.qef") + extracted("out/..qef") + extracted("out/...qef") +
               extracted("out//.qef") + extracted("out/./F.qef") + extracted("out////G.qef") +
               extracted("out/Tools/../H.qef"),
        .tree = paths({".qef", "..qef", "...qef", "F.qef", "G.qef", "H.qef", "etc/", "etc/x.qef"}),
        .files = {{"etc/x.qef", "1"},
                  {"..qef", "2"},
                  {"...qef", "3"},
                  {".qef", "4"},
                  {"F.qef", "5"},
                  {"G.qef", "6"},
                  {"H.qef", "7"}}},
       kWindowsDotDotResolved},
      // Shell, format and SQL syntax is plain bytes: nothing runs.
      {"shell, format and SQL syntax in names",
       {function("$(touch pwned)", "1"), function("`touch pwned`", "2"), function("~", "3"),
        function("$HOME", "4"), function("%s%n%x", "5"), function("x'); DROP TABLE functions; --", "6"),
        function("-rf", "7"), function("a;touch pwned", "8")},
       {},
       {},
       {},
       {.out = extracted("out/$(touch pwned).qef") + extracted("out/`touch pwned`.qef") +
               extracted("out/~.qef") + extracted("out/$HOME.qef") + extracted("out/%s%n%x.qef") +
               extracted("out/x'); DROP TABLE functions; --.qef") + extracted("out/-rf.qef") +
               extracted("out/a;touch pwned.qef"),
        .tree = treeOf({"$(touch pwned).qef", "`touch pwned`.qef", "~.qef", "$HOME.qef", "%s%n%x.qef",
                        "x'); DROP TABLE functions; --.qef", "-rf.qef", "a;touch pwned.qef"})}},

      // Two functions of one name in one group: the second asks.
      {"a duplicate name, not overwritten",
       {function("A", "first", "G"), function("A", "second", "G")},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out/G/A.qef") + overwriteQuestion("out/G/A.qef"),
        .tree = paths({"G/", "G/A.qef"}),
        .files = {{"G/A.qef", "first"}}}},
      {"a duplicate name, overwritten",
       {function("A", "first", "G"), function("A", "second", "G")},
       {},
       {"*", "/d"},
       "y\n",
       {.out = extracted("out/G/A.qef") + overwriteQuestion("out/G/A.qef") + extracted("out/G/A.qef"),
        .tree = paths({"G/", "G/A.qef"}),
        .files = {{"G/A.qef", "second"}}}},

      // Storage classes.
      {"NULL in every column",
       {withCells(null(), null(), null(), null())},
       {},
       {"*", "/do"},
       {},
       {.out = extracted("out/.qef"), .tree = paths({".qef", ".qef.stm"}), .files = {{".qef", ""}}}},
      {"BLOBs in every column, zero bytes inside",
       {withCells(blob(std::string("Bl\0ob", 5)), blob(std::string("G\0H", 3)), blob("2021-03-04 09:15:50"),
                  blob(std::string("so\0urce", 7))),
        withCells(blob("Raw"), blob("\xff;\x80"), blob(""), blob("\r\n\xfe\xff\r"))},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out/G/Bl.qef") + extracted("out/\xff/\x80/Raw.qef"),
        .tree = paths({"G/", "G/Bl.qef", "\xff/", "\xff/\x80/", "\xff/\x80/Raw.qef"}),
        .files = {{"G/Bl.qef", "so"}, {"\xff/\x80/Raw.qef", "\r\n\xfe\xff\r"}}},
       OnlyOn{System::kLinux, "bytes that are no UTF-8 in a file name, kept as they are"}},
      {"BLOBs in every column, zero bytes inside, names in ASCII",
       {withCells(blob(std::string("Bl\0ob", 5)), blob(std::string("G\0H", 3)), blob("2021-03-04 09:15:50"),
                  blob(std::string("so\0urce", 7))),
        withCells(blob("Raw"), blob("F;E"), blob(""), blob("\r\n\xfe\xff\r"))},
       {},
       {"*", "/d"},
       {},
       {.out = extracted("out/G/Bl.qef") + extracted("out/F/E/Raw.qef"),
        .tree = paths({"F/", "F/E/", "F/E/Raw.qef", "G/", "G/Bl.qef"}),
        .files = {{"G/Bl.qef", "so"}, {"F/E/Raw.qef", "\r\n\xfe\xff\r"}}}},
      {"integers and reals in text columns",
       {},
       untypedTable("INSERT INTO functions VALUES (1, 42, 7, NULL, -5);"
                    "INSERT INTO functions VALUES (2, 1.5, 2.25, '', 3.0);"),
       {"*", "/d"},
       {},
       {.out = extracted("out/7/42.qef") + extracted("out/2.25/1.5.qef"),
        .tree = paths({"2.25/", "2.25/1.5.qef", "7/", "7/42.qef"}),
        .files = {{"7/42.qef", "-5"}, {"2.25/1.5.qef", "3.0"}}}},
      {"a real in modified",
       {},
       untypedTable("INSERT INTO functions VALUES (3, 'F', '', 44259.5, 'f');"),
       {},
       {},
       {.exitStatus = 1, .reportKind = "LibraryFileError", .reportText = "at position 3: \"44259.5\""}},
      {"an integer in modified",
       {},
       untypedTable("INSERT INTO functions VALUES (4, 'F', '', 44259, 'f');"),
       {},
       {},
       {.exitStatus = 1, .reportKind = "LibraryFileError", .reportText = "at position 4: \"44259\""}},
  };
  cases.insert(cases.end(), more.begin(), more.end());

  // Time stamps that are no time stamp.
  for (const char* stamp :
       {"nan", "NaN", "inf", "-inf", "Infinity", "2021-03-04 09:15:50+01:00", "2021-03-04 09:15:50Z",
        "2021-03-04T09:15:50-05:00", "2021-02-29 12:00:00", "1900-02-29 00:00:00", "2021-03-04 09:15:60",
        "2016-12-31 23:59:60", "10000-01-01 00:00:00", "-001-01-01 00:00:00", "+2021-03-04 09:15:50",
        "2021-03-04 9:15:50", "2021-03-04 09:15:50.-1", "2021-03-04 09:15:50.1e3",
        "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa1-03-04 09:15:50"}) {
    HostileCase c = malformedStamp(std::string("\"") + stamp + "\"", text(stamp), stamp);
    const std::string bytes(stamp);
    if (std::any_of(bytes.begin(), bytes.end(),
                    [](char b) { return static_cast<unsigned char>(b) >= 0x80; })) {
      c.only = OnlyOn{System::kLinux,
                      "a report that keeps the library's bytes beyond ASCII (Windows converts it to the "
                      "console's OEM code page)"};
    }
    cases.push_back(c);
  }
  cases.push_back(malformedStamp("with a zero byte and more after it",
                                 blob(std::string("2021-03-04 09:15:50\0junk", 24)),
                                 "2021-03-04 09:15:50?junk"));
  cases.push_back(
      malformedStamp("of 100 000 digits", text(std::string(100000, '9')), std::string(64, '9') + "..."));
  return cases;
}

class HostileLibrary : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLibrary, EveryRowStaysInsidePathName) {
  const HostileCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  // The run works two levels down, so every way out lands in view.
  const std::string cwd = dir.makeDir("top/work");
  dir.makeDir("top/sibling");
  writeFileBytes(dir / "top/sibling/keep", "keep");
  dir.makeDir("top/work/out2");
  writeFileBytes(dir / "top/work/out2/keep", "keep");
  writeFileBytes(dir / "top/work/lib.qef", "not the library");
  writeLibrary(cwd + "/lib.qfl", c.rows, c.schema);
  setFileMtime(cwd + "/lib.qfl", 1000000000);
  const TreeSnapshot outside = snapshotOutside(dir.path(), "top/work/out");

  std::vector<std::string> args = {"lib.qfl", "out"};
  args.insert(args.end(), c.tail.begin(), c.tail.end());
  // A thousand levels take wine half a minute on a loaded machine; the limit
  // only catches a hang.
  RunResult run = runQuillsep(args, {.cwd = cwd, .stdinBytes = c.answers, .timeoutSeconds = 300});

  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, c.expected.exitStatus) << run.describe();
  EXPECT_EQ(run.out, c.expected.out);
  if (c.expected.reportKind.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_THAT(run.err, IsFailureReport(c.expected.reportKind, "libfuncdll.so"));
    EXPECT_THAT(run.err, HasSubstr(c.expected.reportText));
  }
  // Making PathName changes its parent's time; nothing else may change.
  TreeSnapshot after = snapshotOutside(dir.path(), "top/work/out");
  if (after.count("top/work/") != 0) after["top/work/"].mtime = outside.at("top/work/").mtime;
  EXPECT_EQ(describeChanges(outside, after), "");
  for (const std::string& path : c.expected.mustNotExist) EXPECT_FALSE(pathExists(path)) << path;
  if (c.expected.tree) {
    const TreeSnapshot out = snapshotTree(cwd + "/out");
    EXPECT_THAT(treePaths(out), ElementsAreArray(*c.expected.tree));
    for (const auto& [path, bytes] : c.expected.files) {
      const auto found = out.find(path);
      if (found == out.end()) {
        ADD_FAILURE() << path << " missing";
      } else {
        EXPECT_EQ(found->second.bytes, bytes) << path;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileLibrary, ::testing::ValuesIn(hostileCases()), test::CaseName());

// Time stamps at the edges that are valid: dated when the file date can
// hold them, else left with the time of writing.
struct EdgeStamp {
  const char* modified;
  bool dated;
  int year, month, day, hour, minute, second;  // the date in UTC, when dated
};

void PrintTo(const EdgeStamp& c, std::ostream* os) { *os << '"' << c.modified << '"'; }

const EdgeStamp kEdgeStamps[] = {
    {"2020-02-29 12:00:01", true, 2020, 2, 29, 12, 0, 0},
    {"2000-02-29 00:00:00", true, 2000, 2, 29, 0, 0, 0},
    {"1980-01-01T00:00:00.000000001", true, 1980, 1, 1, 0, 0, 0},
    {"2107-12-31 23:59:59.999", true, 2107, 12, 31, 23, 59, 58},
    {"1979-12-31 23:59:59.9996", true, 1980, 1, 1, 0, 0, 0},
    {"2107-12-31 23:59:59.9996", false, 0, 0, 0, 0, 0, 0},  // rounds into 2108
    {"0001-01-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
    {"9999-12-31 23:59:59.9999999", false, 0, 0, 0, 0, 0, 0},  // rounds into the year 10000
};

class EdgeTimeStamp : public ::testing::TestWithParam<EdgeStamp> {};

TEST_P(EdgeTimeStamp, DatesOrLeavesTheFile) {
  const EdgeStamp& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("F", "x", "", c.modified)});
  const time_t before = time(nullptr);
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = dir.path()});
  const time_t after = time(nullptr);
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  TreeSnapshot out = snapshotTree(dir / "out");
  for (const std::string file : {"F.qef", "F.qef.stm"}) {
    ASSERT_EQ(out.count(file), 1u) << file;
    if (c.dated) {
      EXPECT_EQ(out[file].mtime.tv_sec, localEpoch("UTC", c.year, c.month, c.day, c.hour, c.minute, c.second))
          << file;
    } else {
      EXPECT_GE(out[file].mtime.tv_sec, before - 60) << file;
      EXPECT_LE(out[file].mtime.tv_sec, after + 60) << file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HostileLibrary, EdgeTimeStamp, ::testing::ValuesIn(kEdgeStamps),
                         [](const ::testing::TestParamInfo<EdgeStamp>& info) {
                           return test::caseName(info.param.modified, info.index);
                         });

// --- size ------------------------------------------------------------------

namespace scale {

// A count from the environment, for a manual run at full size.
long countFromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atol(value) : fallback;
}

void reportFigures(const char* what, const MeasuredRun& measured, long long libraryBytes) {
  std::cout << "[ FIGURES  ] " << what << ": library " << libraryBytes << " bytes, peak RSS "
            << (measured.peakKilobytes ? std::to_string(*measured.peakKilobytes) + " KiB"
                                       : std::string("unknown"))
            << ", elapsed "
            << (measured.elapsedSeconds ? std::to_string(*measured.elapsedSeconds) + " s"
                                        : std::string("unknown"))
            << (isSanitizerBuild() ? " (sanitizer build)" : "") << "\n";
}

}  // namespace scale

struct BigSourceCase {
  const char* what;
  std::vector<std::string> args;
  double copies;  // peak memory in sources: the loaded entry and SQLite's read of it, or with "o" the object
};
QUILL_PRINTS_AS_ITS_WHAT(BigSourceCase)

class HundredMegabyteSource : public ::testing::TestWithParam<BigSourceCase> {};

TEST_P(HundredMegabyteSource, IsWrittenWholeInBoundedMemory) {
  const BigSourceCase& c = GetParam();
  const size_t size =
      static_cast<size_t>(scale::countFromEnvironment("QUILL_E2E_BIG_SOURCE_BYTES", 100L << 20));
  std::string source(size, '\0');
  for (size_t i = 0; i < size; ++i) source[i] = static_cast<char>(1 + (i * 131 + i / 4093) % 255);
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Big", source)});
  const long long libraryBytes = static_cast<long long>(std::filesystem::file_size(dir / "lib.qfl"));
  MeasuredRun measured = runQuillsepMeasured(c.args, {.cwd = dir.path(), .timeoutSeconds = 240});
  scale::reportFigures(c.what, measured, libraryBytes);
  ASSERT_EQ(measured.run.exitStatus, 0) << measured.run.describe();
  EXPECT_EQ(measured.run.out, extracted("out/Big.qef"));
  const std::string written = readFileBytes(dir / "out/Big.qef");
  EXPECT_EQ(written.size(), source.size());
  EXPECT_EQ(std::hash<std::string>{}(written), std::hash<std::string>{}(source));
  if (c.args.size() == 4) {
    EXPECT_GT(std::filesystem::file_size(dir / "out/Big.qef.stm"), source.size());
  }
  if (measured.peakKilobytes && !isSanitizerBuild()) {
    EXPECT_LT(static_cast<double>(*measured.peakKilobytes) * 1024, c.copies * static_cast<double>(size));
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostileScale, HundredMegabyteSource,
    ::testing::Values(BigSourceCase{"one source of 100 MiB", {"lib.qfl", "out"}, 2.5},
                      BigSourceCase{"one source of 100 MiB, with o", {"lib.qfl", "out", "*", "/o"}, 2.5}),
    test::CaseName());

TEST(HostileScale, MillionFunctionsLoadAndWalkInProportion) {
  // QUILL_E2E_MANY_FUNCTIONS sets the count for a manual run.
  const long count = scale::countFromEnvironment("QUILL_E2E_MANY_FUNCTIONS", 1000000);
  TempDir dir;
  LibrarySchema schema;
  schema.extraSql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
      ") INSERT INTO functions SELECT i, 'f' || i, 'G;H', '2021-03-04 09:15:50', '0123456789' FROM n";
  writeLibrary(dir / "lib.qfl", {}, schema);
  const long long libraryBytes = static_cast<long long>(std::filesystem::file_size(dir / "lib.qfl"));
  MeasuredRun measured =
      runQuillsepMeasured({"lib.qfl", "out", "^nothing$", "/do"}, {.cwd = dir.path(), .timeoutSeconds = 240});
  scale::reportFigures((std::to_string(count) + " functions").c_str(), measured, libraryBytes);
  ASSERT_EQ(measured.run.exitStatus, 0) << measured.run.describe();
  EXPECT_EQ(measured.run.out, "");
  EXPECT_EQ(measured.run.err, "");
  EXPECT_FALSE(pathExists(dir / "out"));
  if (measured.peakKilobytes && !isSanitizerBuild()) {
    // The entries' fixed layout is about 100 bytes a function, the texts
    // about 20; a loader that kept more per function would show here.
    EXPECT_LT(*measured.peakKilobytes * 1024, 32LL * 1024 * 1024 + 300LL * count);
  }
}

}  // namespace
}  // namespace quill::e2e
