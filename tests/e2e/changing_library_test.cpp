// A program that starts writing a library in write-ahead-log mode while
// quillsep reads it, where no shared memory existed whose reader slots the
// load could hold: the load is stopped in the middle (a preloaded double
// holds one read until the test lets it go), the writer changes every row
// and copies its log back into the database, and the load goes on. It must
// notice the change and read again, or refuse; a tree that mixes the two
// generations with exit status 0 is the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/paused_run.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

constexpr int kFunctions = 300;

// A connection of the test's own, as another program writing the library.
class Writer {
 public:
  explicit Writer(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  }
  ~Writer() { sqlite3_close_v2(db_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

// Every function's source names its generation: "<generation> <position>"
// and a kilobyte more, so that the table spans many pages.
std::string setGeneration(const char* generation) {
  return std::string("UPDATE functions SET source = '") + generation +
         " ' || position || ' ' || hex(zeroblob(500));";
}

TEST(ChangingLibrary, WriterStartingDuringTheLoadNeverGivesAMixedTree) {
  QUILL_ONLY_ON(System::kLinux, "a library preloaded in front of the C library (LD_PRELOAD)");
  TempDir dir;
  const std::string lib = dir / "lib.qfl";
  {
    LibrarySchema schema;
    schema.extraSql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kFunctions) +
                      ") INSERT INTO functions SELECT i, 'f' || i, '', NULL, '' FROM n;";
    writeLibrary(lib, {}, schema);
    Writer writer(lib);
    writer.exec(setGeneration("old") + "PRAGMA journal_mode = WAL;");
  }  // the last connection copies the log back and removes it and the shared memory
  ASSERT_FALSE(pathExists(lib + "-shm"));
  const std::string signals = dir.makeDir("signals");

  // Paused in the middle of the table: its pages so far are of the old
  // generation, the rest will be read after the writer has been.
  const RunResult run =
      runPaused(quillsepPath(), {"lib.qfl", "out"}, {.cwd = dir.path(), .timeoutSeconds = 90},
                {"QUILL_PAUSE_READS", "40"}, signals, [&](pid_t) {
                  Writer writer(lib);
                  writer.exec(setGeneration("new") + "PRAGMA wal_checkpoint(TRUNCATE);");
                });

  ASSERT_EQ(run.termSignal, 0) << run.describe();
  if (run.exitStatus == 1) {
    EXPECT_THAT(run.err, ::testing::HasSubstr("changed while it was read"));
    return;
  }
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.err, "");
  // Read again, whole: every function of the new generation.
  int old = 0;
  int fresh = 0;
  for (const auto& [path, entry] : snapshotTree(dir / "out")) {
    if (entry.bytes.rfind("old ", 0) == 0) ++old;
    if (entry.bytes.rfind("new ", 0) == 0) ++fresh;
  }
  EXPECT_EQ(old, 0) << "functions of the old generation beside " << fresh << " of the new";
  EXPECT_EQ(fresh, kFunctions);
}

}  // namespace
}  // namespace quill::e2e
