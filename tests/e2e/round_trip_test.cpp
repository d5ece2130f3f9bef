// quillpack turns a tree of ".qef" files into a library, and quillsep "/d"
// turns that library back into the same tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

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
using ::testing::IsEmpty;

const char* const kZone = "America/New_York";

// Only the ".qef" files of a snapshot.
TreeSnapshot sourceFiles(const TreeSnapshot& tree) {
  TreeSnapshot files;
  for (const auto& [path, node] : tree) {
    if (!node.isDirectory && !node.isSymlink && path.size() > 4 && path.ends_with(".qef"))
      files.emplace(path, node);
  }
  return files;
}

// The options of a run in the zone kZone and a code page that holds every
// look-alike, so that the names of the tree survive the way through 8-bit
// text.
RunOptions roundTripOptions(const TempDir& work) {
  RunOptions options{.cwd = work.path(), .env = lookAlikeCodePage().env};
  options.env.emplace_back("TZ", kZone);
  return options;
}

// Packs `tree`, extracts the library into a new directory and expects the
// same ".qef" files there, byte for byte, with times in the 2-second grid.
void expectRoundTrip(const TempDir& work, const std::string& tree) {
  const RunOptions options = roundTripOptions(work);
  RunResult pack = runQuillpack({work / "lib.qfl", tree}, options);
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  RunResult extract = runQuillsep({"lib.qfl", "back", "*", "/d"}, options);
  ASSERT_EQ(extract.exitStatus, 0) << extract.describe();
  EXPECT_EQ(extract.err, "");

  TreeSnapshot original = sourceFiles(snapshotTree(tree));
  TreeSnapshot back = snapshotTree(work / "back");
  EXPECT_THAT(treePaths(sourceFiles(back)), ElementsAreArray(treePaths(original)));
  for (const auto& [path, node] : original) {
    SCOPED_TRACE(path);
    if (!back.count(path)) continue;
    EXPECT_EQ(back[path].bytes, node.bytes);
    time_t difference = node.mtime.tv_sec - back[path].mtime.tv_sec;
    EXPECT_TRUE(difference >= 0 && difference < 2)
        << "packed " << node.mtime.tv_sec << ", extracted " << back[path].mtime.tv_sec;
  }
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lookAlikeCodePage().unavailable.empty()) GTEST_SKIP() << lookAlikeCodePage().unavailable;
  }
};

TEST_F(RoundTrip, PackedTreeExtractsToTheSameTree) {
  TempDir work;
  std::string tree = work.makeDir("tree");
  struct File {
    std::string path;
    std::string bytes;
    int second;  // of 2021-03-04 09:15
  };
  const std::vector<File> files = {
      {"top.qef", "top\r\nline\rend", 50},
      {"Tools/Empty.qef", "", 51},
      {"Tools/Math/Calc.qef", "x := 1;\n\xc3\xa9\xff\x80\n", 0},
      {"A\uFF0FB/x\uFF1Ay/Odd.qef", "odd", 59},
      {"Tools/\uFF0B\uFF0A\uFF1F\u201C\uFF1D\uFF0C\uFF5C\u3009\u3008/Sym.qef", "sym", 2},
  };
  for (const File& file : files) {
    std::filesystem::create_directories(std::filesystem::path(tree + "/" + file.path).parent_path());
    writeFileBytes(tree + "/" + file.path, file.bytes);
    setFileMtime(tree + "/" + file.path, localEpoch(kZone, 2021, 3, 4, 9, 15, file.second));
  }
  // Passed over by quillpack.
  writeFileBytes(tree + "/notes.txt", "not a function");
  writeFileBytes(tree + "/Tools/Math/Calc.qef.stm", "QSTM");

  expectRoundTrip(work, tree);

  // The rows, in the byte order of the relative paths.
  std::vector<StoredFunction> rows = readLibrary(work / "lib.qfl");
  std::vector<std::pair<std::string, std::string>> namesAndGroups;
  for (const StoredFunction& row : rows) {
    namesAndGroups.emplace_back(row.name.value_or("<NULL>"), row.groupPath.value_or("<NULL>"));
  }
  EXPECT_THAT(namesAndGroups, ElementsAreArray(std::vector<std::pair<std::string, std::string>>{
                                  {"Odd", "A/B;x:y"},
                                  {"Empty", "Tools"},
                                  {"Calc", "Tools;Math"},
                                  {"Sym", "Tools;+*?\"=,|><"},
                                  {"top", ""},
                              }));
}

TEST_F(RoundTrip, SymbolicLinksArePassedOver) {
  QUILL_ONLY_ON(System::kLinux, "symbolic links (wine shows a link as the file it names)");
  TempDir work;
  std::string tree = work.makeDir("tree");
  writeFileBytes(tree + "/top.qef", "top");
  std::filesystem::create_symlink("top.qef", tree + "/link.qef");
  std::filesystem::create_directory(work / "elsewhere");
  writeFileBytes(work / "elsewhere/far.qef", "far");
  std::filesystem::create_directory_symlink(work / "elsewhere", tree + "/Linked");
  RunResult pack = runQuillpack({"lib.qfl", "tree"}, {.cwd = work.path()});
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  const std::vector<StoredFunction> rows = readLibrary(work / "lib.qfl");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "top");
  expectRoundTrip(work, tree);
}

TEST_F(RoundTrip, QuillpackReportsEveryPackedFile) {
  TempDir work;
  std::string tree = work.makeDir("tree/G");
  writeFileBytes(work / "tree/b.qef", "b");
  writeFileBytes(work / "tree/G/a.qef", "a");
  RunResult pack = runQuillpack({"lib.qfl", "tree"}, {.cwd = work.path()});
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  std::vector<std::string> reported;
  const std::string lineEnd(lineBreak());
  for (size_t start = 0, end; (end = pack.out.find(lineEnd, start)) != std::string::npos;
       start = end + lineEnd.size()) {
    reported.push_back(pack.out.substr(start, end - start));
  }
  ASSERT_EQ(reported.size(), 2u) << pack.out;
  EXPECT_TRUE(reported[0].starts_with("Pack function: ") && reported[0].ends_with(shownPath("G/a.qef")))
      << reported[0];
  EXPECT_TRUE(reported[1].starts_with("Pack function: ") && reported[1].ends_with("b.qef")) << reported[1];
  EXPECT_TRUE(pack.out.ends_with(lineEnd));
}

// The library is written beside its target first: a name that leaves no
// room for a suffix within one level of a path (255 bytes) must still do.
TEST_F(RoundTrip, QuillpackWritesALibraryWhoseNameFillsALevel) {
  TempDir work;
  work.makeDir("tree/G");
  writeFileBytes(work / "tree/b.qef", "b");
  writeFileBytes(work / "tree/G/a.qef", "a");
  const std::string library = std::string(250, 'n') + ".qfl";
  ASSERT_EQ(library.size(), 254u);
  RunResult pack = runQuillpack({library, "tree"}, {.cwd = work.path()});
  ASSERT_EQ(pack.exitStatus, 0) << pack.describe();
  const std::vector<StoredFunction> rows = readLibrary(work / library);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "a");
  EXPECT_EQ(rows[0].groupPath, "G");
  EXPECT_EQ(rows[0].source, "a");
  EXPECT_EQ(rows[1].name, "b");
  EXPECT_EQ(rows[1].source, "b");
  // Nothing of the temporary file is left beside the library.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(library, "tree"));
}

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
};
QUILL_PRINTS_AS_ITS_WHAT(UsageCase)

const UsageCase kUsageCases[] = {
    {"no arguments", {}},
    {"one argument", {"lib.qfl"}},
    {"three arguments", {"lib.qfl", "tree", "extra"}},
};

class QuillpackUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(QuillpackUsage, IsPrintedForAWrongArgumentCount) {
  TempDir work;
  RunResult usage = runQuillpack(GetParam().args, {.cwd = work.path()});
  EXPECT_EQ(usage.exitStatus, 0) << usage.describe();
  EXPECT_EQ(usage.out, withLineBreaks("Usage:quillpack LibraryFile SourceDir\n"));
  EXPECT_THAT(snapshotTree(work.path()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, QuillpackUsage, ::testing::ValuesIn(kUsageCases), test::CaseName());

TEST_F(RoundTrip, QuillpackNamesAMissingSourceDirectoryEscaped) {
  TempDir work;
  // The message names the directory with its control characters escaped.
  RunResult missing = runQuillpack({"lib.qfl", "no\x1b[2Ksuch\rdir"}, {.cwd = work.path()});
  EXPECT_EQ(missing.exitStatus, 1) << missing.describe();
  EXPECT_EQ(missing.err, withLineBreaks("Cannot open source directory \"no\\033[2Ksuch\\015dir\": " +
                                        systemErrorText(SystemError::kMissingNameWithControls) + "\n"));
  EXPECT_THAT(snapshotTree(work.path()), IsEmpty());
}

TEST_F(RoundTrip, BundledExamples) {
  const std::string examples = QUILL_EXAMPLES_DIR;
  std::vector<std::string> libraries;
  bool hasSources = false;
  std::error_code error;
  if (std::filesystem::is_directory(examples, error)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(examples)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path().extension() == ".qef") hasSources = true;
      if (entry.path().extension() == ".qfl") libraries.push_back(entry.path().string());
    }
  }
  // The examples are part of the tree: without them something is broken.
  ASSERT_TRUE(hasSources || !libraries.empty()) << "no examples in " << examples;
  if (hasSources) {
    SCOPED_TRACE(examples);
    TempDir work;
    expectRoundTrip(work, examples);
  }
  // A bundled library: extract it, and the extracted tree must survive a
  // round trip of its own.
  for (const std::string& library : libraries) {
    SCOPED_TRACE(library);
    TempDir work;
    RunResult extract = runQuillsep({library, "tree", "*", "/d"}, roundTripOptions(work));
    ASSERT_EQ(extract.exitStatus, 0) << extract.describe();
    expectRoundTrip(work, work / "tree");
  }
}

}  // namespace
}  // namespace quill::e2e
