/*
 * Checks the listing and reading of source trees against real files and links in temporary
 * directories. The listing tests compare the relative paths as a whole sequence, so a missing
 * file, an extra one and a wrong order all fail. The failure tests match only the start of each
 * message, up to the text that comes from the system.
 */
#include "quillpack/source_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/path_rules.h"
#include "tests/support/expect_failure.h"
#include "tests/support/temp_dir.h"

namespace quill::pack {
namespace {

namespace fs = std::filesystem;
using quill::test::RaisesFailure;
using quill::test::TempDir;
using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr char kSep = platform::kPathSeparator;

// Binary mode keeps line ends as given on every platform. The stream is checked after close, so
// that a failed flush is noticed too. The assertion leaves only this helper; the calling test goes
// on.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  ASSERT_TRUE(out) << path;
}

std::vector<std::string> relativePaths(const std::vector<SourceFile>& files) {
  std::vector<std::string> paths;
  for (const SourceFile& file : files) paths.push_back(file.relativePath);
  return paths;
}

TEST(SourceTreeTest, ListsTheQefFilesOfEveryLevelInByteOrderOfTheirPaths) {
  TempDir dir;
  dir.makeDir("Tools/Math");
  dir.makeDir("Empty");
  dir.makeDir("Group.qef");  // a directory is walked, whatever its name
  // Seven of these ten names are expected back: "Alpha.qef.stm", "notes.txt" and "qef" do not end
  // in ".qef".
  for (const char* name : {"Zeta.qef", "Alpha.qef", "Alpha.qef.stm", "notes.txt", "qef", "Tools.qef",
                           "Tools/Calc.qef", "Tools/Math/Sin.qef", "Group.qef/Inner.qef", "lower.qef"}) {
    writeFile(dir / name, "x");
  }

  const std::vector<SourceFile> files = listSourceFiles(dir.path());
  // The whole relative path is compared byte by byte: "Tools.qef" comes
  // before the files in "Tools", lower case after upper case.
  EXPECT_THAT(relativePaths(files),
              ElementsAre("Alpha.qef", std::string("Group.qef") + kSep + "Inner.qef", "Tools.qef",
                          std::string("Tools") + kSep + "Calc.qef",
                          std::string("Tools") + kSep + "Math" + kSep + "Sin.qef", "Zeta.qef", "lower.qef"));
  // Stops the test here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(files.size(), 7u);
  EXPECT_EQ(files[4].relativeDir, std::string("Tools") + kSep + "Math");
  EXPECT_EQ(files[4].name, "Sin");
  // The record path has "/" on every platform, unlike the two fields above that use kSep.
  EXPECT_EQ(files[4].recordPath, "Tools/Math/Sin.qef");
  EXPECT_EQ(files[0].relativeDir, "");
  EXPECT_EQ(files[0].name, "Alpha");

  // A source directory given with a separator at its end gives the same
  // files, and their paths get no second separator.
  const std::string withSeparator = dir.path() + kSep;
  EXPECT_EQ(relativePaths(listSourceFiles(withSeparator)), relativePaths(files));
  EXPECT_EQ(platform::joinPath(withSeparator, files[2].relativePath),
            platform::joinPath(dir.path(), files[2].relativePath));
}

// The links point to a file and a directory that would be listed if reached directly, so only
// their being links can keep them out.
TEST(SourceTreeTest, PassesOverSymbolicLinksAndRefusesToReadThroughOne) {
  TempDir dir;
  dir.makeDir("Real");
  writeFile(dir / "Real/Inside.qef", "inside");
  writeFile(dir / "Plain.qef", "plain");
  try {
    fs::create_symlink(dir / "Plain.qef", dir / "ToFile.qef");
    fs::create_directory_symlink(dir / "Real", dir / "ToDir");
  } catch (const fs::filesystem_error& error) {
    // Creating links can be refused by the system or the file system; the test is then skipped
    // instead of failed.
    GTEST_SKIP() << "no symbolic links here: " << error.what();
  }

  // "Inside.qef" appears once, by way of "Real", and not a second time by way of "ToDir".
  EXPECT_THAT(relativePaths(listSourceFiles(dir.path())),
              ElementsAre("Plain.qef", std::string("Real") + kSep + "Inside.qef"));
  const std::string link = platform::joinPath(dir.path(), "ToFile.qef");
  EXPECT_THAT([&] { readSourceFile(link); },
              RaisesFailure(kFileError, StartsWith("Cannot read \"" + link + "\": ")));
}

TEST(SourceTreeTest, ReadsEveryByteOfAFile) {
  TempDir dir;
  // More than one read's worth, with zero bytes and line ends kept as
  // they are.
  std::string bytes;
  // The length 7 is given because the constructor would otherwise stop at the zero byte. 3000
  // rounds make 21000 bytes.
  for (int i = 0; i < 3000; ++i) bytes += std::string("line\r\n\0", 7);
  const std::string path = platform::joinPath(dir.path(), "Big.qef");
  writeFile(path, bytes);
  const platform::FileContent content = readSourceFile(path);
  EXPECT_EQ(content.bytes, bytes);
  EXPECT_TRUE(content.modified.has_value());

  // An empty file is valid input and gives empty contents, not a failure.
  const std::string empty = platform::joinPath(dir.path(), "Empty.qef");
  writeFile(empty, "");
  EXPECT_EQ(readSourceFile(empty).bytes, "");
}

TEST(SourceTreeTest, RaisesForWhatCannotBeRead) {
  TempDir dir;
  const std::string missing = platform::joinPath(dir.path(), "missing");
  EXPECT_THAT([&] { listSourceFiles(missing); },
              RaisesFailure(kFileError, StartsWith("Cannot open source directory \"" + missing + "\": ")));
  EXPECT_THAT([&] { readSourceFile(missing); },
              RaisesFailure(kFileError, StartsWith("Cannot read \"" + missing + "\": ")));
  // The name ends in ".qef", but a directory is still refused as a source file.
  const std::string directory = dir.makeDir("Group.qef");
  EXPECT_THAT([&] { readSourceFile(directory); },
              RaisesFailure(kFileError, StartsWith("Cannot read \"" + directory + "\": ")));
}

}  // namespace
}  // namespace quill::pack
