// Re-extracting a library over the tree it made: a file to be replaced whose
// bytes equal the new text already is not cut or written again, only dated;
// a file that differs in any byte or in its length is replaced as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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

constexpr const char* kNewText = "new text\r\nof Calc";

struct UnchangedCase {
  std::string what;
  std::string existing;  // the bytes of out/Calc.qef before the run
  bool rewritten;        // whether the run writes or cuts the file
};

std::ostream& operator<<(std::ostream& out, const UnchangedCase& c) { return out << c.what; }

class UnchangedFile : public ::testing::TestWithParam<UnchangedCase> {};

// Gives the file blocks beyond its end: cutting it frees them, and a file
// written anew gets only what its text needs, so they stay only while the
// file is neither cut nor written. False when the file system cannot.
bool reserveBlocksBeyondTheEnd(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool reserved = fd >= 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
  if (fd >= 0) close(fd);
  return reserved;
}

TEST_P(UnchangedFile, AnsweredAllCostsALookOrAWrite) {
  const UnchangedCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", kNewText, "", "2021-03-04 09:15:51")});
  dir.makeDir("out");
  const std::string target = dir / "out/Calc.qef";
  writeFileBytes(target, c.existing);
  setFileMtime(target, localEpoch("UTC", 2001, 1, 1, 0, 0, 0));
  if (!reserveBlocksBeyondTheEnd(target)) GTEST_SKIP() << "the temporary directory cannot reserve blocks";
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);

  const RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = "A\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, overwriteQuestion("out/Calc.qef") + extracted("out/Calc.qef"));
  EXPECT_EQ(readFileBytes(target), kNewText);
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, localEpoch("UTC", 2021, 3, 4, 9, 15, 50));
  if (c.rewritten) {
    EXPECT_LT(after.st_blocks, before.st_blocks);
  } else {
    EXPECT_EQ(after.st_blocks, before.st_blocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnchangedFile,
                         ::testing::Values(UnchangedCase{"the same bytes", kNewText, false},
                                           UnchangedCase{"one byte different", "new text\r\nof Calx", true},
                                           UnchangedCase{"one byte shorter", "new text\r\nof Cal", true},
                                           UnchangedCase{"one byte longer", "new text\r\nof Calcs", true}),
                         test::CaseName());

}  // namespace
}  // namespace quill::e2e
