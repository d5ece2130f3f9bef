// Side files of a library that are not regular files: a FIFO, a directory
// or a symbolic link at the name of its rollback journal or its
// write-ahead log. SQLite opens those names when they exist, whatever the
// library's journal mode; a FIFO would make the open wait for a writer
// for ever. Each is refused at once with a message that names it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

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

enum class Kind { kFifo, kDirectory, kLinkToFile };

struct SideFileCase {
  const char* what;
  const char* suffix;  // "-wal" or "-journal"
  Kind kind;
  bool writeAheadLog;  // the library's journal mode
  const char* shown;   // what the message calls it
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(SideFileCase)

const OnlyOn kFifos{System::kLinux, "FIFOs"};
const OnlyOn kLinks{System::kLinux, "symbolic links made by the test"};
// SQLite's Windows file layer takes a name whose size is 0, as a
// directory's is, for no file at all: it opens nothing there.
const OnlyOn kDirectories{System::kLinux, "a directory that SQLite takes for a side file"};

const SideFileCase kSideFileCases[] = {
    {"a FIFO as the log", "-wal", Kind::kFifo, false, "a FIFO", kFifos},
    {"a FIFO as the log of a log library", "-wal", Kind::kFifo, true, "a FIFO", kFifos},
    {"a FIFO as the journal", "-journal", Kind::kFifo, false, "a FIFO", kFifos},
    {"a directory as the log", "-wal", Kind::kDirectory, false, "a directory", kDirectories},
    {"a directory as the log of a log library", "-wal", Kind::kDirectory, true, "a directory", kDirectories},
    {"a directory as the journal", "-journal", Kind::kDirectory, false, "a directory", kDirectories},
    {"a link to a file as the log", "-wal", Kind::kLinkToFile, true, "a symbolic link", kLinks},
    {"a link to a file as the journal", "-journal", Kind::kLinkToFile, false, "a symbolic link", kLinks},
};

class SideFile : public ::testing::TestWithParam<SideFileCase> {};

TEST_P(SideFile, OtherThanARegularFileIsRefusedAtOnceByItsName) {
  const SideFileCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  const std::string lib = dir / "lib.qfl";
  LibrarySchema schema;
  if (c.writeAheadLog) schema.extraSql = "PRAGMA journal_mode = WAL;";
  writeLibrary(lib, {function("Calc", "c")}, schema);
  const std::string side = lib + c.suffix;
  switch (c.kind) {
    case Kind::kFifo:
      ASSERT_EQ(::mkfifo(side.c_str(), 0644), 0);
      break;
    case Kind::kDirectory:
      dir.makeDir(std::string("lib.qfl") + c.suffix);
      break;
    case Kind::kLinkToFile:
      writeFileBytes(dir / "elsewhere", std::string(512, '\0'));
      std::filesystem::create_symlink(dir / "elsewhere", side);
      break;
  }
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(afterReportHead(run.err),
            reportRest(std::string("Cannot read function library \"lib.qfl\": \"lib.qfl") + c.suffix +
                       "\" beside it is " + c.shown + ", not a regular file"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(Library, SideFile, ::testing::ValuesIn(kSideFileCases), test::CaseName());

}  // namespace
}  // namespace quill::e2e
