// The world failing under a run: a disk that fills up in the middle of a
// file, targets the user may not write or that are no regular file, a
// console with descriptors closed, and a library that another process is
// writing. Every case ends in the documented dialogue or report, without a
// crash or a hang, and touches nothing that the run should not touch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <tuple>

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

const time_t kStampPoint = localEpoch("UTC", 2021, 3, 4, 9, 15, 50);

std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

// --- a disk that fills up ------------------------------------------------

// Two ways for a write to fail part-way: a 64 KiB file system that is
// full, or a limit on the size of any file the tool writes.
enum class Device { kSmallTmpfs, kFileSizeLimit };

constexpr Device kDevices[] = {Device::kSmallTmpfs, Device::kFileSizeLimit};

std::string deviceName(Device device) {
  return device == Device::kSmallTmpfs ? "SmallTmpfs" : "FileSizeLimit";
}

// For the names of the cases.
void PrintTo(Device device, std::ostream* os) { *os << deviceName(device); }

// The directory "out" of a test directory on one of the two devices, for
// as long as the object lives.
class FullDevice {
 public:
  FullDevice(Device device, const TempDir& dir) : device_(device), dir_(dir) {
    if (device == Device::kSmallTmpfs) {
      tmpfs_ = std::make_unique<SmallTmpfs>(dir / "out", "64k");
      if (!tmpfs_->mounted()) unavailable_ = tmpfs_->reason();
    } else {
      dir.makeDir("out");
      unavailable_ = resourceLimitsUnavailable();
    }
  }

  // Why the device cannot be had here; empty when it can.
  const std::string& unavailable() const { return unavailable_; }
  const char* name() const {
    return device_ == Device::kSmallTmpfs ? "a full 64 KiB tmpfs" : "a file-size limit (EFBIG)";
  }

  // Runs in the test directory. With the file-size limit, no file may grow
  // beyond `limitBytes`; the tmpfs holds 64 KiB in all.
  RunResult run(long limitBytes, const std::vector<std::string>& args, const std::string& answers) const {
    const RunOptions options{.cwd = dir_.path(), .stdinBytes = answers, .timeoutSeconds = 30};
    if (device_ == Device::kSmallTmpfs) return runQuillsep(args, options);
    LimitedRun limited = runQuillsepWithFileSizeLimit(quillsepPath(), limitBytes, args, options);
    EXPECT_EQ(limited.skipped, "") << "the limit was there when the test began";
    return limited.run;
  }

 private:
  Device device_;
  const TempDir& dir_;
  std::unique_ptr<SmallTmpfs> tmpfs_;
  std::string unavailable_;
};

// A test directory whose "out" is on one device. Each device is a case of
// its own: one that cannot be had here skips its cases, with the reason,
// and leaves the other device's cases to pass or fail.
template <typename Param>
class OnFullDevice : public ::testing::TestWithParam<Param> {
 protected:
  void putOutOn(Device device) {
    // Under wine the write past the limit raises SIGXFSZ, which a Windows
    // program has no way to ignore.
    if (device == Device::kFileSizeLimit) QUILL_ONLY_ON(System::kLinux, "file-size limits (RLIMIT_FSIZE)");
    if (device == Device::kSmallTmpfs) QUILL_ONLY_ON(System::kLinux, "a small tmpfs mounted for the test");
    full_ = std::make_unique<FullDevice>(device, dir_);
    if (!full_->unavailable().empty()) GTEST_SKIP() << full_->name() << ": " << full_->unavailable();
  }

  TempDir dir_;
  std::unique_ptr<FullDevice> full_;  // declared after dir_, so unmounted before it is removed
};

class DiskFullSource : public OnFullDevice<Device> {
 protected:
  void SetUp() override { putOutOn(GetParam()); }
};

TEST_P(DiskFullSource, FileCutShortIsReportedAndStays) {
  const std::string big = patterned(size_t{200} * 1024);
  writeLibrary(dir_ / "lib.qfl", {function("Big", big), function("Small", "s")});
  dir_.makeDir("sibling");
  writeFileBytes(dir_ / "sibling/keep", "keep");
  const TreeSnapshot outside = snapshotOutside(dir_.path(), "out");
  RunResult run = full_->run(64L * 1024, {"lib.qfl", "out"}, "N\n");
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, writeFailure("out/Big.qef"));
  EXPECT_EQ(run.err, "");
  const std::string partial = readFileBytes(dir_ / "out/Big.qef");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), big.size());
  EXPECT_TRUE(big.compare(0, partial.size(), partial) == 0) << "not a prefix of the source";
  EXPECT_THAT(treePaths(snapshotTree(dir_ / "out")), ElementsAreArray({"Big.qef"}));
  EXPECT_EQ(describeChanges(outside, snapshotOutside(dir_.path(), "out")), "");
}

INSTANTIATE_TEST_SUITE_P(Devices, DiskFullSource, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& info) { return deviceName(info.param); });

// The device, and whether an earlier ".stm" file is there.
class DiskFullStoredObject : public OnFullDevice<std::tuple<Device, bool>> {
 protected:
  void SetUp() override { putOutOn(std::get<0>(GetParam())); }
};

TEST_P(DiskFullStoredObject, IsWholeOrAbsentAndLeavesNoTemporaryFile) {
  // The ".qef" file fits, its larger ".stm" file does not.
  const std::string source = patterned(40000);
  const bool stmExists = std::get<1>(GetParam());
  writeLibrary(dir_ / "lib.qfl", {function("F", source)});
  if (stmExists) writeFileBytes(dir_ / "out/F.qef.stm", "old stored object");
  RunResult run = full_->run(static_cast<long>(source.size()) + 16, {"lib.qfl", "out", "*", "/o"}, "N\n");
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, writeFailure("out/F.qef"));
  EXPECT_EQ(run.err, "");
  TreeSnapshot out = snapshotTree(dir_ / "out");
  EXPECT_EQ(out["F.qef"].bytes, source);
  EXPECT_EQ(out["F.qef"].mtime.tv_sec, kStampPoint);
  if (stmExists) {
    EXPECT_THAT(treePaths(out), ElementsAreArray({"F.qef", "F.qef.stm"}));
    EXPECT_EQ(out["F.qef.stm"].bytes, "old stored object");
  } else {
    EXPECT_THAT(treePaths(out), ElementsAreArray({"F.qef"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, DiskFullStoredObject,
                         ::testing::Combine(::testing::ValuesIn(kDevices), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Device, bool>>& info) {
                           return deviceName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_EarlierStm" : "_NoEarlierStm");
                         });

// --- targets that cannot be written -------------------------------------

struct UnwritableCase {
  const char* what;
  std::vector<std::string> args;
  const char* readOnly;  // the directory made without write permission
  std::string shown;     // "dout/G/ wout/B.qef": the failures reported, d a directory's, w a file's
};
QUILL_PRINTS_AS_ITS_WHAT(UnwritableCase)

class UnwritableByPermissions : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableByPermissions, RefusedAsUnprivilegedUser) {
  QUILL_ONLY_ON(System::kLinux, "permission bits as Linux has them, for user 65534 through setpriv");
  if (!nobodyRunUnavailable().empty()) GTEST_SKIP() << nobodyRunUnavailable();
  const UnwritableCase& c = GetParam();
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  writeLibrary(dir / "lib.qfl", {function("A", "a", "G"), function("B", "b")});
  const std::string program = copyOfQuillsep(dir.makeDir("install"));
  chmod(dir.makeDir(c.readOnly).c_str(), 0555);
  const TreeSnapshot before = snapshotTree(dir.path());
  RunResult run = runProcess(setprivPath(), asNobody(program, c.args),
                             {.cwd = dir.path(), .stdinBytes = "Y\nY\n", .timeoutSeconds = 30});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  std::string expected;
  std::istringstream failures(c.shown);
  for (std::string failure; failures >> failure;)
    expected += failure[0] == 'd' ? dirFailure(failure.substr(1)) : writeFailure(failure.substr(1));
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(describeChanges(before, snapshotTree(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    UnwritableTarget, UnwritableByPermissions,
    ::testing::Values(
        UnwritableCase{
            "a directory without write permission", {"lib.qfl", "out"}, "out", "wout/A.qef wout/B.qef"},
        UnwritableCase{"a group level below it", {"lib.qfl", "out", "*", "/d"}, "out", "dout/G/ wout/B.qef"},
        UnwritableCase{"PathName below a directory without write permission",
                       {"lib.qfl", "ro/out", "*", "/d"},
                       "ro",
                       "dro/out/G/ dro/out/"}),
    test::CaseName());

struct NoRegularFileCase {
  const char* what;
  std::function<void(const std::string&)> make;
  bool isDirectory;
  std::optional<OnlyOn> only{};
};
QUILL_PRINTS_AS_ITS_WHAT(NoRegularFileCase)

const NoRegularFileCase kNoRegularFiles[] = {
    {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }, true},
    {"a FIFO that nobody reads", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
     false, OnlyOn{System::kLinux, "FIFOs"}},
};

class NoRegularFileAtTheTarget : public ::testing::TestWithParam<NoRegularFileCase> {};

TEST_P(NoRegularFileAtTheTarget, IsAWriteErrorWithoutAQuestion) {
  const NoRegularFileCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  dir.makeDir("out");
  c.make(dir / "out/A.qef");
  const TreeSnapshot before = snapshotOutside(dir.path(), "out/B.qef");
  RunResult run =
      runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = "Y\n", .timeoutSeconds = 20});
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, writeFailure("out/A.qef") + extracted("out/B.qef"));
  EXPECT_EQ(readFileBytes(dir / "out/B.qef"), "b");
  struct stat info {};
  ASSERT_EQ(lstat((dir / "out/A.qef").c_str(), &info), 0);
  EXPECT_EQ(S_ISDIR(info.st_mode), c.isDirectory);
  EXPECT_EQ(S_ISFIFO(info.st_mode), !c.isDirectory);
  // The directory's own mtime changes with B.qef; nothing else may.
  TreeSnapshot after = snapshotOutside(dir.path(), "out/B.qef");
  after["out/"].mtime = before.at("out/").mtime;
  EXPECT_EQ(describeChanges(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(UnwritableTarget, NoRegularFileAtTheTarget, ::testing::ValuesIn(kNoRegularFiles),
                         test::CaseName());

TEST(UnwritableTarget, FifoAtTheStoredObjectPathDoesNotHang) {
  QUILL_ONLY_ON(System::kLinux, "FIFOs");
  // The stored object is written beside the FIFO and renamed over it, like
  // over any earlier ".stm"; nothing opens the FIFO itself.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a")});
  dir.makeDir("out");
  ASSERT_EQ(mkfifo((dir / "out/A.qef.stm").c_str(), 0644), 0);
  RunResult run = runQuillsep({"lib.qfl", "out", "*", "/o"}, {.cwd = dir.path(), .timeoutSeconds = 20});
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/A.qef"));
  struct stat info {};
  ASSERT_EQ(lstat((dir / "out/A.qef.stm").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef.stm").substr(0, 4), "QSTM");
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"A.qef", "A.qef.stm"}));
}

// --- the console with descriptors closed ----------------------------------

// Runs quillsep with descriptor `fd` (1 or 2) closed through a shell, so
// that the runner's own plumbing does not keep it open.
RunResult runWithClosed(int fd, const std::vector<std::string>& args, RunOptions options) {
  std::vector<std::string> full = {"-c", std::string("exec \"$0\" \"$@\" ") + std::to_string(fd) + ">&-"};
  for (std::string& word : launchCommand(quillsepPath(), args)) full.push_back(std::move(word));
  options.timeoutSeconds = 30;
  return runProcess("/bin/sh", full, options);
}

struct ClosedOutputCase {
  const char* what;
  std::vector<std::string> args;
  int exitStatus;
  bool report;
  std::vector<std::string> tree;  // below the working directory
};
QUILL_PRINTS_AS_ITS_WHAT(ClosedOutputCase)

const ClosedOutputCase kClosedOutputCases[] = {
    {"the usage text", {}, 1, true, {"lib.qfl"}},
    // Fully buffered, as for any output that is no terminal: the loss shows
    // at the final flush, after both files were written.
    {"progress lines", {"lib.qfl", "out"}, 1, true, {"lib.qfl", "out/", "out/A.qef", "out/B.qef"}},
    {"a run that prints nothing", {"lib.qfl", "out", "^nomatch$"}, 0, false, {"lib.qfl"}},
};

class StandardOutputClosed : public ::testing::TestWithParam<ClosedOutputCase> {};

TEST_P(StandardOutputClosed, Altogether) {
  const ClosedOutputCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  RunResult run = runWithClosed(1, c.args, {.cwd = dir.path()});
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.describe();
  if (c.report) {
    EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
  } else {
    EXPECT_EQ(run.err, "");
  }
  // Output buffered until the end reaches no file: descriptor 1 was not
  // handed to a ".qef" file the run opened.
  TreeSnapshot tree = snapshotTree(dir.path());
  EXPECT_THAT(treePaths(tree), ElementsAreArray(c.tree));
  for (const auto& [path, bytes] : {std::pair{"out/A.qef", "a"}, std::pair{"out/B.qef", "b"}}) {
    if (tree.count(path) != 0) {
      EXPECT_EQ(tree[path].bytes, bytes) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClosedConsole, StandardOutputClosed, ::testing::ValuesIn(kClosedOutputCases),
                         test::CaseName());

TEST(ClosedConsole, StandardInputClosedFailsTheFirstQuestion) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "new"), function("B", "b")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/A.qef", "old");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinMode = StdinMode::kClosed});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, overwriteQuestion("out/A.qef"));
  EXPECT_THAT(run.err, IsFailureReport("ConsoleError", ""));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "old");
  EXPECT_FALSE(pathExists(dir / "out/B.qef"));
}

struct ClosedErrorCase {
  const char* what;
  std::vector<std::string> args;
  RunOptions options;
  int exitStatus;
  std::vector<std::string> tree;
  std::optional<OnlyOn> only;
};
QUILL_PRINTS_AS_ITS_WHAT(ClosedErrorCase)

const ClosedErrorCase kClosedErrorCases[] = {
    {"a normal run", {"lib.qfl", "out"}, {}, 0, {"lib.qfl", "out/", "out/A.qef", "out/B.qef"}, std::nullopt},
    {"a library that cannot be read", {"missing.qfl", "out"}, {}, 1, {"lib.qfl"}, std::nullopt},
    // Output is lost at the final flush; the report that cannot be shown
    // must not land in a file the run opened.
    {"output lost after a file was written",
     {"lib.qfl", "out"},
     {.stdoutMode = StdoutMode::kPath, .stdoutPath = "/dev/full"},
     1,
     {"lib.qfl", "out/", "out/A.qef", "out/B.qef"},
     OnlyOn{System::kLinux, "the full device /dev/full"}},
};

class StandardErrorClosed : public ::testing::TestWithParam<ClosedErrorCase> {};

INSTANTIATE_TEST_SUITE_P(Runs, StandardErrorClosed, ::testing::ValuesIn(kClosedErrorCases), test::CaseName());

TEST_P(StandardErrorClosed, KeepsTheExitStatus) {
  const ClosedErrorCase& c = GetParam();
  QUILL_ONLY_ON(c.only);
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  RunOptions options = c.options;
  options.cwd = dir.path();
  RunResult run = runWithClosed(2, c.args, options);
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.describe();
  EXPECT_EQ(run.err, "");
  TreeSnapshot tree = snapshotTree(dir.path());
  EXPECT_THAT(treePaths(tree), ElementsAreArray(c.tree));
  for (const auto& [path, bytes] : {std::pair{"out/A.qef", "a"}, std::pair{"out/B.qef", "b"}}) {
    if (tree.count(path) != 0) {
      EXPECT_EQ(tree[path].bytes, bytes) << path;
    }
  }
}

// --- a library another process is writing --------------------------------

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

std::unique_ptr<sqlite3, SqliteCloser> openWriter(const std::string& path, const char* sql) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
  return db;
}

TEST(LockedLibrary, ExclusiveWriterMakesTheLoadFailAfterABoundedWait) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a")});
  const TreeSnapshot before = snapshotTree(dir.path());
  auto writer = openWriter(dir / "lib.qfl", "BEGIN EXCLUSIVE; INSERT INTO functions (name) VALUES ('New');");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .timeoutSeconds = 40});
  EXPECT_FALSE(run.timedOut) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_THAT(run.err, HasSubstr("\"lib.qfl\""));
  EXPECT_THAT(run.err, HasSubstr("locked"));
  writer.reset();  // rolls the insert back
  EXPECT_EQ(describeChanges(before, snapshotTree(dir.path())), "");
}

TEST(LockedLibrary, UncommittedWriteIsNotSeen) {
  // A writer that has only reserved the file lets readers in; they see the
  // library as last committed.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a")});
  auto writer = openWriter(dir / "lib.qfl", "BEGIN IMMEDIATE; INSERT INTO functions (name) VALUES ('New');");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .timeoutSeconds = 40});
  EXPECT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(run.out, extracted("out/A.qef"));
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"A.qef"}));
}

}  // namespace
}  // namespace quill::e2e
