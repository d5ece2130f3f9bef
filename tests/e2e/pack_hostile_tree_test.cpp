// quillpack on trees made to hurt: a ".qef" file that becomes a FIFO
// between the listing and the read, one larger than a source text may be,
// one still being appended to, and files named as Windows devices. Each
// run ends by itself, names the file it refuses, and leaves no library and
// no temporary file behind when it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/hostile_support.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/paused_run.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Runs quillpack on work/tree stopped where the pause double is asked to
// stop it (`variable` at `suffix`), does `change` there, and lets it go on.
RunResult packPausedAt(const TempDir& work, const char* variable, const std::string& suffix,
                       const std::function<void()>& change) {
  const std::string scratch = work.makeDir("signals");
  RunResult run = runPaused(quillpackPath(), {"lib.qfl", "tree"}, {.cwd = work.path(), .timeoutSeconds = 30},
                            {variable, suffix}, scratch, [&](pid_t) { change(); });
  std::filesystem::remove_all(scratch);
  return run;
}

TEST(PackHostileTree, FifoPutInPlaceOfAListedFileIsRefusedByNameWithoutWaiting) {
  QUILL_ONLY_ON(System::kLinux, "FIFOs, and a library preloaded in front of the C library");
  TempDir work;
  work.makeDir("tree");
  writeFileBytes(work / "tree/a.qef", "a");
  writeFileBytes(work / "tree/b.qef", "b");
  const RunResult run = packPausedAt(work, "QUILL_PAUSE_OPEN", "tree/b.qef", [&] {
    std::filesystem::remove(work / "tree/b.qef");
    ASSERT_EQ(::mkfifo((work / "tree/b.qef").c_str(), 0644), 0);
  });
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "Pack function: tree/a.qef\n");
  EXPECT_EQ(run.err, "Cannot read \"tree/b.qef\": not a regular file\n");
  EXPECT_THAT(entryNames(work.path()), ElementsAre("tree")) << "no library and no temporary file";
}

TEST(PackHostileTree, FileStillBeingAppendedToIsReadAsLargeAsItWasWhenOpened) {
  QUILL_ONLY_ON(System::kLinux, "a library preloaded in front of the C library");
  TempDir work;
  work.makeDir("tree");
  const std::string first(100000, 'g');
  writeFileBytes(work / "tree/grow.qef", first);
  const RunResult run = packPausedAt(work, "QUILL_PAUSE_READ", "tree/grow.qef", [&] {
    writeFileBytes(work / "tree/grow.qef", first + std::string(4 << 20, 'm'));
  });
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  const std::vector<StoredFunction> rows = readLibrary(work / "lib.qfl");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].source);
  EXPECT_EQ(rows[0].source->size(), first.size());
  EXPECT_EQ(*rows[0].source, first);
}

TEST(PackHostileTree, FileOverTheLimitOfATextIsRefusedByNameAndLimit) {
  TempDir work;
  work.makeDir("tree");
  writeFileBytes(work / "tree/a.qef", "a");
  // Sparse: a size past the limit without the disk or the time to fill it.
  writeFileBytes(work / "tree/huge.qef", "");
  std::filesystem::resize_file(work / "tree/huge.qef", 1'000'000'001);
  RunResult run;
  if (targetSystem() == System::kLinux && !isSanitizerBuild() && resourceLimitsUnavailable().empty()) {
    std::vector<std::string> command = {"--as=" + std::to_string(512L << 20), "--", quillpackPath(),
                                        "lib.qfl", "tree"};
    run = runProcess("/usr/bin/prlimit", command, {.cwd = work.path(), .timeoutSeconds = 60});
  } else {
    run = runQuillpack({"lib.qfl", "tree"}, {.cwd = work.path(), .timeoutSeconds = 60});
  }
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, withLineBreaks("Pack function: " + shownPath("tree/a.qef") + "\n"));
  EXPECT_EQ(run.err,
            withLineBreaks("Cannot pack \"" + shownPath("tree/huge.qef") +
                           "\": it is longer than a function's source text may be, 1000000000 bytes\n"));
  EXPECT_THAT(entryNames(work.path()), ElementsAre("tree")) << "no library and no temporary file";
}

// On Windows "COM1", "nul", "CON" and "aux" name devices in every
// directory, also with an extension; the files of those names are read as
// the files they are. Elsewhere they are names like any other.
TEST(PackHostileTree, FilesNamedAsDevicesArePackedAsTheFilesTheyAre) {
  TempDir work;
  work.makeDir("tree/G");
  for (const char* name : {"COM1", "nul", "CON", "aux"}) {
    writeFileBytes(work / ("tree/G/" + std::string(name) + ".qef"), std::string("src of ") + name);
  }
  writeFileBytes(work / "tree/Calc.qef", "calc");
  RunResult run = runQuillpack({"lib.qfl", "tree"}, {.cwd = work.path(), .timeoutSeconds = 60});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  std::vector<std::string> packed;
  for (const StoredFunction& row : readLibrary(work / "lib.qfl")) {
    packed.push_back(row.name.value_or("?") + "=" + row.source.value_or("?"));
  }
  EXPECT_THAT(packed, UnorderedElementsAre("Calc=calc", "COM1=src of COM1", "nul=src of nul",
                                           "CON=src of CON", "aux=src of aux"));
}

}  // namespace
}  // namespace quill::e2e
