// What a library can be as a SQLite file, beyond its rows: a view or a
// virtual table in place of the table, computed columns, a write-ahead log
// (cleanly closed, live, left behind by a crash), a hot rollback journal, a
// table that must be sorted, and names that are no regular file at all.
// Whatever the file, the run ends in bounded time, and nothing beside the
// library (nor in the temporary directory) is created or changed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/hostile_support.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr const char* kHeader = "PRAGMA application_id = 1363561521; PRAGMA user_version = 1;";
constexpr const char* kTable =
    "CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT, modified TEXT,"
    " source TEXT);";

// A connection of the test's own, as another program writing the library.
struct Connection {
  explicit Connection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  }
  ~Connection() { sqlite3_close_v2(db); }
  void exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
  }
  sqlite3* db = nullptr;
};

void makeLibrary(const std::string& path, const std::string& sql) { Connection(path).exec(sql); }

std::string libraryMessage(const RunResult& run) { return afterReportHead(run.err); }

// The run must end by itself well before the runner's own limit.
// Waits until the process sleeps in the kernel's wait for the other end of
// a FIFO, so that the run meets a writer already waiting; gives up quietly
// after ten seconds, or at once where the kernel does not say where a
// process sleeps.
void waitUntilBlockedOpeningFifo(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string where = pathExists(wchan) ? readFileBytes(wchan) : "";
    if (where == "wait_for_partner" || where.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunResult runTimed(const std::vector<std::string>& args, RunOptions options, double* seconds) {
  options.timeoutSeconds = 60;
  const auto start = std::chrono::steady_clock::now();
  RunResult run = runQuillsep(args, options);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

struct RefusedCase {
  const char* what;
  std::string sql;     // after the header
  std::string reason;  // after "\"lib.qfl\" is not a function library: "
};
QUILL_PRINTS_AS_ITS_WHAT(RefusedCase)

const std::string kSelectColumns =
    "SELECT n AS position, 'f' || n AS name, '' AS group_path, NULL AS modified, ";

const RefusedCase kRefusedCases[] = {
    {"a view that never ends",
     "CREATE VIEW functions AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) " +
         kSelectColumns + "'' AS source FROM r;",
     "its \"functions\" is a view, not an ordinary table"},
    {"a view of millions of gigabyte values",
     "CREATE VIEW functions AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT "
     "10000000) " +
         kSelectColumns + "zeroblob(1000000000) AS source FROM r;",
     "its \"functions\" is a view, not an ordinary table"},
    {"a virtual table",
     "CREATE VIRTUAL TABLE functions USING fts4(position, name, group_path, modified, source);",
     "its \"functions\" is a virtual table, not an ordinary table"},
    {"a source computed when read",
     "CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT, modified TEXT,"
     " source AS (zeroblob(1000000000)) VIRTUAL);"
     "INSERT INTO functions (name) VALUES ('a'), ('b');",
     "its column \"source\" is computed when read, not stored"},
    {"a name computed when read",
     "CREATE TABLE functions (position INTEGER PRIMARY KEY, n TEXT, name AS (n || n), group_path TEXT,"
     " modified TEXT, source TEXT);",
     "its column \"name\" is computed when read, not stored"},
};

class NoOrdinaryTable : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(NoOrdinaryTable, IsRefusedBeforeAnyRowIsRead) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  makeLibrary(dir / "lib.qfl", kHeader + c.sql);
  const TreeSnapshot before = snapshotTree(dir.path());
  double seconds = 0;
  RunResult run = runTimed({"lib.qfl", "out", "*", "/do"}, {.cwd = dir.path()}, &seconds);
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(libraryMessage(run), reportRest("\"lib.qfl\" is not a function library: " + c.reason));
  EXPECT_EQ(describeChanges(before, snapshotTree(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(SqliteFile, NoOrdinaryTable, ::testing::ValuesIn(kRefusedCases), test::CaseName());

TEST(SqliteFile, ExtraObjectsAndStoredComputedColumnsStayAllowed) {
  TempDir dir;
  makeLibrary(
      dir / "lib.qfl",
      std::string(kHeader) +
          "CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT,"
          " modified TEXT, body TEXT, source AS (body || '!') STORED, doubled AS (body || body));"
          "CREATE INDEX by_name ON functions (name);"
          "CREATE VIEW names AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n "
          "FROM r;"
          "CREATE TABLE log (x);"
          "CREATE TRIGGER remember AFTER INSERT ON functions BEGIN INSERT INTO log VALUES (new.name); END;"
          "INSERT INTO functions (position, name, body) VALUES (2, 'B', 'b'), (1, 'A', 'a');");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/A.qef") + extracted("out/B.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "a!");
}

// --- the write-ahead log ------------------------------------------------------

// A library in write-ahead-log mode whose writer is still open, with rows
// committed to the log and not yet copied back into the database.
struct LiveWriter {
  explicit LiveWriter(const std::string& path) : connection(path) {
    connection.exec(std::string(kHeader) + kTable +
                    "INSERT INTO functions (name, source) VALUES ('InDatabase', 'd');"
                    "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                    "INSERT INTO functions (name, source) VALUES ('InLog', 'l');");
  }
  Connection connection;
};

TEST(SqliteFile, WriteAheadLogLibraryIsReadWithNothingMadeBesideIt) {
  TempDir dir;
  { LiveWriter writer(dir / "lib.qfl"); }  // closing copies the log back and removes it
  ASSERT_FALSE(pathExists(dir / "lib.qfl-wal"));
  const TreeSnapshot before = snapshotTree(dir.path());
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/InDatabase.qef") + extracted("out/InLog.qef"));
  EXPECT_EQ(describeChanges(before, snapshotOutside(dir.path(), "out")), "");
}

TEST(SqliteFile, LiveLogIsHonouredAndLeftAsItWas) {
  TempDir dir;
  LiveWriter writer(dir / "lib.qfl");
  ASSERT_TRUE(pathExists(dir / "lib.qfl-wal"));
  ASSERT_TRUE(pathExists(dir / "lib.qfl-shm"));
  const TreeSnapshot before = snapshotTree(dir.path());
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/InDatabase.qef") + extracted("out/InLog.qef"));
  EXPECT_EQ(describeChanges(before, snapshotOutside(dir.path(), "out")), "");
  // The writer goes on as before.
  writer.connection.exec("INSERT INTO functions (name) VALUES ('Later'); PRAGMA wal_checkpoint(TRUNCATE);");
}

TEST(SqliteFile, LogLeftByACrashIsReadInADirectoryNoOneMayWrite) {
  QUILL_ONLY_ON(System::kLinux, "permission bits as Linux has them, for user 65534 through setpriv");
  if (!nobodyRunUnavailable().empty()) GTEST_SKIP() << nobodyRunUnavailable();
  const std::string& setpriv = setprivPath();
  TempDir dir;
  const std::string lib = dir.makeDir("lib");
  {
    // The database and its log as a writer that died left them: no shared
    // memory, the log's rows never copied back.
    TempDir live;
    LiveWriter writer(live / "lib.qfl");
    std::filesystem::copy_file(live / "lib.qfl", lib + "/lib.qfl");
    std::filesystem::copy_file(live / "lib.qfl-wal", lib + "/lib.qfl-wal");
  }
  chmod(dir.path().c_str(), 0755);
  const std::string bin = copyOfQuillsep(dir.makeDir("install"));
  const std::string out = dir.makeDir("out");
  chmod(out.c_str(), 0777);
  chmod((lib + "/lib.qfl").c_str(), 0444);
  chmod((lib + "/lib.qfl-wal").c_str(), 0444);
  chmod(lib.c_str(), 0555);
  const TreeSnapshot before = snapshotTree(lib);
  RunResult run = runProcess(setpriv, asNobody(bin, {lib + "/lib.qfl", out}), {.cwd = out});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted(out + "/InDatabase.qef") + extracted(out + "/InLog.qef"));
  EXPECT_EQ(describeChanges(before, snapshotTree(lib)), "");
}

TEST(SqliteFile, HotRollbackJournalIsNamedWithWhatToDo) {
  TempDir dir;
  {
    // A writer in the middle of a change too large for its cache, which it
    // has begun to write into the database: copied as they are, the two
    // files are what a crash at that moment leaves behind.
    TempDir live;
    Connection writer(live / "lib.qfl");
    writer.exec(std::string(kHeader) + kTable +
                "INSERT INTO functions (name) VALUES ('A');"
                "PRAGMA cache_size = 10; BEGIN;"
                "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 500)"
                " INSERT INTO functions (name, source) SELECT 'Unfinished' || n, randomblob(2000) FROM r;");
    ASSERT_TRUE(pathExists(live / "lib.qfl-journal"));
    std::filesystem::copy_file(live / "lib.qfl", dir / "lib.qfl");
    std::filesystem::copy_file(live / "lib.qfl-journal", dir / "lib.qfl-journal");
  }
  const TreeSnapshot before = snapshotTree(dir.path());
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(
      libraryMessage(run),
      reportRest(
          "Function library \"lib.qfl\" has a hot rollback journal \"lib.qfl-journal\": a program writing "
          "to it stopped before it finished. Open the library once with a program that may write to it "
          "(the sqlite3 shell, say) to roll the unfinished change back, then run again"));
  EXPECT_EQ(describeChanges(before, snapshotTree(dir.path())), "");
}

// --- sorting ------------------------------------------------------------------

TEST(SqliteFile, SortingATableWithoutRowIdPositionsNeedsNoTemporaryFile) {
  QUILL_ONLY_ON(System::kLinux,
                "the temporary directory named by TMPDIR (wine sets TMP and TEMP from its registry)");
  // 12 MB of sources in a table whose position is an ordinary column: the
  // sort outgrows SQLite's cache and would spill to the temporary
  // directory, here a 64 KiB file system when the test may mount one.
  TempDir dir;
  const std::string temporary = dir.makeDir("tmp");
  SmallTmpfs tmpfs(temporary, "64k");
  // SQLite unlinks its temporary files at once, so only a full file system
  // shows a sort that spills.
  if (!tmpfs.mounted()) GTEST_SKIP() << "no 64 KiB tmpfs for TMPDIR: " << tmpfs.reason();
  {
    Connection writer(dir / "lib.qfl");
    writer.exec(
        std::string(kHeader) +
        "CREATE TABLE functions (position INTEGER, name TEXT, group_path TEXT, modified TEXT, source TEXT);"
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 3000)"
        " INSERT INTO functions SELECT 3001 - n, printf('f%04d', 3001 - n), '', NULL, randomblob(4000) FROM "
        "r;");
  }
  const TreeSnapshot before = snapshotOutside(dir.path(), "out");
  RunResult run =
      runQuillsep({"lib.qfl", "out", "^f000[12]$"},
                  {.cwd = dir.path(), .env = {{"TMPDIR", temporary}, {"SQLITE_TMPDIR", temporary}}});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/f0001.qef") + extracted("out/f0002.qef"));
  EXPECT_EQ(describeChanges(before, snapshotOutside(dir.path(), "out")), "");
}

// --- names that are no regular file -------------------------------------------

TEST(SqliteFile, FifoIsRefusedWithoutLettingAWaitingWriterIn) {
  QUILL_ONLY_ON(System::kLinux, "FIFOs");
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "lib.qfl").c_str(), 0600), 0);
  // A writer waits for a reader to come; whatever it has must reach the
  // reader that it was meant for.
  ChildProcess writer("/bin/sh", {"-c", "printf payload > lib.qfl"}, childSetup({.cwd = dir.path()}));
  waitUntilBlockedOpeningFifo(writer.pid());
  double seconds = 0;
  RunResult run = runTimed({"lib.qfl", "out"}, {.cwd = dir.path()}, &seconds);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(libraryMessage(run), reportRest("Cannot open function library \"lib.qfl\": not a regular file"));
  EXPECT_FALSE(pathExists(dir / "out"));

  EXPECT_TRUE(writer.running()) << "the writer was let in";
  const int reader = open((dir / "lib.qfl").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  char received[16] = {};
  EXPECT_EQ(read(reader, received, sizeof received), 7);
  EXPECT_STREQ(received, "payload");
  close(reader);
  const ChildProcess::Ending ending = writer.wait(deadlineIn(std::chrono::seconds(30)));
  EXPECT_EQ(ending.exitStatus, 0) << writer.err();
}

struct DeviceCase {
  const char* what;
  const char* library;  // null: a socket the test binds in its directory
};
QUILL_PRINTS_AS_ITS_WHAT(DeviceCase)

const DeviceCase kDeviceCases[] = {
    {"the null device", "/dev/null"},
    {"the zero device", "/dev/zero"},
    {"the terminal", "/dev/tty"},
    {"a socket", nullptr},
};

// A socket bound at `path` while the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::strcpy(address.sun_path, path.c_str());
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (fd_ >= 0) close(fd_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

class DeviceOrSocket : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceOrSocket, IsRefusedAtOnce) {
  QUILL_ONLY_ON(System::kLinux, "Linux devices and sockets");
  TempDir dir;
  const std::string library = GetParam().library != nullptr ? GetParam().library : dir / "socket.qfl";
  std::optional<BoundSocket> listener;
  if (GetParam().library == nullptr) {
    listener.emplace(library);
    ASSERT_TRUE(listener->bound()) << library;
  }
  double seconds = 0;
  RunResult run = runTimed({library, "out"}, {.cwd = dir.path()}, &seconds);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_THAT(libraryMessage(run), HasSubstr(": not a regular file.\n\n"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(SqliteFile, DeviceOrSocket, ::testing::ValuesIn(kDeviceCases), test::CaseName());

TEST(SqliteFile, DeviceNameIsRefusedAtOnce) {
  QUILL_ONLY_ON(System::kWindows, "the device names of Windows, which name a device in every directory");
  TempDir dir;
  double seconds = 0;
  RunResult run = runTimed({"NUL", "out"}, {.cwd = dir.path()}, &seconds);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_EQ(libraryMessage(run), reportRest("Cannot open function library \"NUL\": not a regular file"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

}  // namespace
}  // namespace quill::e2e
