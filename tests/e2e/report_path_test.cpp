// The last-resort report for failures that the dialogue does not handle:
// memory running out while the library loads, and faults, failures and
// foreign exceptions that arise inside a component library. Each ends the
// run with exit status 1 and one report naming the kind and the module,
// after whatever was printed before it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/doubles_runner.h"
#include "tests/e2e/hostile_support.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// The message line of a report.
std::string reportMessage(const std::string& report) {
  const size_t start = report.find('\n');
  if (start == std::string::npos) return {};
  const size_t end = report.find('\n', start + 1);
  return report.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

constexpr long kMiB = 1L << 20;

void bigSource(const std::string& path) {
  writeLibrary(path, {function("Small", "s"), function("Big", std::string(64 * kMiB, 'b'))});
}

void manyFunctions(const std::string& path) {
  LibrarySchema schema;
  schema.extraSql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      "INSERT INTO functions SELECT i, 'f' || i, 'G', '2021-03-04 09:15:50', '0123456789' FROM n";
  writeLibrary(path, {}, schema);
}

struct MemoryCase {
  const char* what;
  void (*make)(const std::string& path);
  long limitBytes;  // of address space
};
QUILL_PRINTS_AS_ITS_WHAT(MemoryCase)

const MemoryCase kMemoryCases[] = {
    // SQLite cannot read the value whole, or the list cannot keep it.
    {"one large value, little room", bigSource, 56 * kMiB},
    {"one large value, room for one copy", bigSource, 112 * kMiB},
    {"a million small functions", manyFunctions, 96 * kMiB},
};

class OutOfMemoryReport : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemoryReport, LoaderThatRunsOutOfAddressSpace) {
  QUILL_ONLY_ON(System::kLinux, "an address-space limit (prlimit)");
  if (isSanitizerBuild()) {
    GTEST_SKIP()
        << "AddressSanitizer reserves terabytes of address space; the tool cannot start under a limit";
  }
  if (!resourceLimitsUnavailable().empty()) GTEST_SKIP() << resourceLimitsUnavailable();
  const MemoryCase& c = GetParam();
  TempDir dir;
  c.make(dir / "lib.qfl");
  LimitedRun limited = runQuillsepWithAddressSpaceLimit(c.limitBytes, {"lib.qfl", "out"},
                                                        {.cwd = dir.path(), .timeoutSeconds = 60});
  ASSERT_EQ(limited.skipped, "") << "the limit was there when the test began";
  const RunResult& run = limited.run;
  std::cout << "[ REPORT   ] " << c.what << ": " << run.err.substr(0, run.err.find('\n')) << "\n";
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  // The allocations that fail are the loader's, made from libfuncdll.so
  // (directly or for a SQLite read that it asked for).
  EXPECT_THAT(run.err, IsFailureReport("OutOfMemory", "libfuncdll.so"));
  EXPECT_EQ(reportMessage(run.err), "Out of memory.");
  EXPECT_FALSE(pathExists(dir / "out"));
}

INSTANTIATE_TEST_SUITE_P(Libraries, OutOfMemoryReport, ::testing::ValuesIn(kMemoryCases), test::CaseName());

struct InjectedCase {
  const char* fault;  // QUILL_FAULT
  std::string kind;
  const char* module;  // null: the fault injector
  std::string message;
};

void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.fault; }

std::string injectedCaseName(const ::testing::TestParamInfo<InjectedCase>& info) {
  return test::caseName(info.param.fault, info.index);
}

// The module a report names for a case: the injector's file name, where the
// fault arises in the injector itself.
std::string moduleOf(const InjectedCase& c) {
  if (c.module != nullptr) return c.module;
  return std::filesystem::path(QUILL_FAULT_INJECTOR).filename().string();
}

// Runs quillsep with the fault injector loaded first.
RunResult runWithFault(const TempDir& dir, const std::vector<std::string>& args, const std::string& fault,
                       const std::string& answers = "") {
  return runQuillsep(args, {.cwd = dir.path(),
                            .stdinBytes = answers,
                            .env = {{"LD_PRELOAD", QUILL_FAULT_INJECTOR},
                                    {"QUILL_FAULT", fault},
                                    // A sanitizer build insists on its runtime coming first.
                                    {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                            .timeoutSeconds = 30});
}

const InjectedCase kReleaseFaults[] = {
    {"FreeFuncList:segv", "AccessViolation", nullptr, "Access violation at address 0000000000000000."},
    {"FreeFuncList:fpe", "DivisionByZero", nullptr, "Division by zero."},
    {"FreeFuncList:failure", "RuntimeError", nullptr, "Injected failure in FreeFuncList."},
    // A foreign exception carries no position: the report names the
    // program and the position less 4096.
    {"FreeFuncList:exception", "std::length_error", "quillsep", "Injected length error in FreeFuncList."},
};

class FaultOutsideTheDialogue : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(FaultOutsideTheDialogue, EndsTheRunWithItsKindAndModule) {
  QUILL_ONLY_ON(System::kLinux, "a library preloaded in front of the function library (LD_PRELOAD)");
  const InjectedCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b", "G")});
  RunResult run = runWithFault(dir, {"lib.qfl", "out", "*", "/d"}, c.fault);
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  // The release comes after the walk: the progress lines were pending and
  // are not lost, and the files stay.
  EXPECT_EQ(run.out, extracted("out/A.qef") + extracted("out/G/B.qef"));
  EXPECT_THAT(run.err, IsFailureReport(c.kind, moduleOf(c)));
  EXPECT_EQ(reportMessage(run.err), c.message);
  if (moduleOf(c) == "quillsep") {
    EXPECT_THAT(run.err, HasSubstr(" at FFFFFFFFFFFFF000.\n"));
  }
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "a");
  EXPECT_EQ(readFileBytes(dir / "out/G/B.qef"), "b");
}

INSTANTIATE_TEST_SUITE_P(ComponentFaultReport, FaultOutsideTheDialogue, ::testing::ValuesIn(kReleaseFaults),
                         injectedCaseName);

// The protected part of an extraction handles failures, not faults: a
// fault there ends the run like anywhere else.
const InjectedCase kExportFaults[] = {
    {"GetGlobalL:segv", "AccessViolation", nullptr, "Access violation at address 0000000000000000."},
    {"GetGlobalL:fpe", "DivisionByZero", nullptr, "Division by zero."},
};

class HardwareFaultInTheExport : public ::testing::TestWithParam<InjectedCase> {};

TEST_P(HardwareFaultInTheExport, IsNoWriteError) {
  QUILL_ONLY_ON(System::kLinux, "a library preloaded in front of the runtime (LD_PRELOAD)");
  const InjectedCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  RunResult run = runWithFault(dir, {"lib.qfl", "out", "*", "/o"}, c.fault, "Y\nY\n");
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport(c.kind, moduleOf(c)));
  EXPECT_EQ(reportMessage(run.err), c.message);
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"A.qef"}));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "a");
}

INSTANTIATE_TEST_SUITE_P(ComponentFaultReport, HardwareFaultInTheExport, ::testing::ValuesIn(kExportFaults),
                         injectedCaseName);

TEST(ComponentFaultReport, ForeignExceptionInTheExportIsAWriteError) {
  QUILL_ONLY_ON(System::kLinux, "a library preloaded in front of the runtime (LD_PRELOAD)");
  // Like a failure of the runtime's own kind, which the recording doubles
  // already raise there.
  {
    const char* fault = "GetGlobalL:exception";
    TempDir dir;
    writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
    RunResult run = runWithFault(dir, {"lib.qfl", "out", "*", "/o"}, fault, "Y\nN\n");
    EXPECT_EQ(run.exitStatus, 0) << run.describe();
    EXPECT_EQ(run.out, writeFailure("out/A.qef") + writeFailure("out/B.qef"));
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"A.qef", "B.qef"}));
  }
}

struct DoubleFaultCase {
  const char* fault;  // QUILL_DOUBLE_FAULT
  const char* kind;
  const char* message;
};

void PrintTo(const DoubleFaultCase& c, std::ostream* os) { *os << c.fault; }

// Through the recording double of the runtime state, on both systems: a
// fault in the export ends the run with the report, not a write error.
class HardwareFaultInARuntimeLibrary : public ::testing::TestWithParam<DoubleFaultCase> {};

TEST_P(HardwareFaultInARuntimeLibrary, IsReportedWithItsKindAndModule) {
  const DoubleFaultCase& c = GetParam();
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("A", "a"), function("B", "b")});
  const RunResult run =
      runQuillsepWithDoubles({"lib.qfl", "out", "*", "/o"}, {.cwd = dir.path(),
                                                             .stdinBytes = "Y\nY\n",
                                                             .env = {{"QUILL_DOUBLE_FAULT", c.fault}},
                                                             .timeoutSeconds = 30});
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport(c.kind, "libpubkrnl.so"));
  EXPECT_EQ(afterReportHead(run.err), reportRest(c.message));
  EXPECT_THAT(treePaths(snapshotTree(dir / "out")), ElementsAreArray({"A.qef"}));
  EXPECT_EQ(readFileBytes(dir / "out/A.qef"), "a");
}

INSTANTIATE_TEST_SUITE_P(ComponentFaultReport, HardwareFaultInARuntimeLibrary,
                         ::testing::Values(DoubleFaultCase{"GetGlobalL:access", "AccessViolation",
                                                           "Access violation at address 0000000000000000"},
                                           DoubleFaultCase{"GetGlobalL:divide", "DivisionByZero",
                                                           "Division by zero"}),
                         [](const ::testing::TestParamInfo<DoubleFaultCase>& info) {
                           return test::caseName(info.param.fault, info.index);
                         });

// The bytes below 0x20 of a text, in their order.
std::string controlBytesOf(const std::string& text) {
  std::string found;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) found += c;
  return found;
}

struct ReportTextCase {
  const char* what;
  std::string fileName;
  std::function<void(const TempDir&)> make;
  std::string shown;  // part of the message, as the report shows it
};

void expectEscapedReport(const ReportTextCase& c) {
  TempDir dir;
  c.make(dir);
  const RunResult run = runQuillsep({c.fileName, "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.termSignal, 0) << run.describe();
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, IsFailureReport("LibraryFileError", "libfuncdll.so"));
  EXPECT_THAT(reportMessage(run.err), HasSubstr(c.shown));
  EXPECT_THAT(run.err, EndsWith(withLineBreaks(".\n\n")));
  // The report's own three line breaks and nothing else.
  EXPECT_EQ(controlBytesOf(run.err), withLineBreaks("\n\n\n"));
  EXPECT_FALSE(pathExists(dir / "out"));
}

QUILL_PRINTS_AS_ITS_WHAT(ReportTextCase)

std::vector<ReportTextCase> libraryNameCases() {
  // 100,000 bytes, far beyond any buffer a report could be kept in and
  // still within what the kernel passes as one argument: a long run of
  // plain bytes, then many short pieces between escapes.
  std::string longName;
  for (int level = 0; level < 25000; ++level) longName += "./";
  std::string longShown = longName;
  for (int level = 0; level < 6250; ++level) {
    longName += "a\x1b/../";
    longShown += "a\\033/../";
  }
  const auto nothing = [](const TempDir&) {};
  return {
      {"a missing library whose name holds control bytes", "lib\x1b]0;x\x07\r\n.qfl", nothing,
       "Cannot open function library \"lib\\033]0;x\\007\\015\\012.qfl\": No such file or directory."},
      {"a library name of 100,000 bytes", longName + "lib.qfl", nothing,
       "Cannot open function library \"" + longShown + "lib.qfl\": File name too long."},
  };
}

class LibraryNameInTheReport : public ::testing::TestWithParam<ReportTextCase> {};

TEST_P(LibraryNameInTheReport, HasItsControlBytesEscapedAndNothingCut) {
  QUILL_ONLY_ON(System::kLinux, "file names with control bytes, and names as long as the kernel passes");
  expectEscapedReport(GetParam());
}

INSTANTIATE_TEST_SUITE_P(LibraryReportText, LibraryNameInTheReport, ::testing::ValuesIn(libraryNameCases()),
                         test::CaseName());

TEST(LibraryReportText, NamesFromTheSchemaAreEscaped) {
  expectEscapedReport(
      {"SQLite quoting a name from the library's schema", "lib.qfl",
       [](const TempDir& dir) {
         // The table is fine, but another entry of the schema cannot be
         // read, and SQLite names it in its message.
         LibrarySchema schema;
         schema.extraSql =
             "PRAGMA writable_schema = ON;"
             "INSERT INTO sqlite_schema VALUES ('table', 'x\x1b[2K\r', 'x\x1b[2K\r', 0, 'CREATE "
             "TABLE x (a) junk');";
         writeLibrary(dir / "lib.qfl", {function("A", "a")}, schema);
       },
       "malformed database schema (x\\033[2K\\015)"});
}

}  // namespace
}  // namespace quill::e2e
