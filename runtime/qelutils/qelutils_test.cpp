/*
 * Tests ExportObj from end to end: a fixture makes a runtime object and a temporary directory, a
 * test sets fields and exports, and the result is read back with the stored-file reader or
 * compared byte by byte. Failure tests look at three things: the raised message, the untouched
 * content of whatever stood at the target, and the directory's entries, where a leftover temporary
 * file would show up. Resource limits, the umask and the signal handler belong to the whole
 * process, so the tests that change them put them back before they check the results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "runtime/qelutils/include/qelutils.h"
#include "tests/support/case_table.h"
#include "tests/support/expect_failure.h"
#include "tests/support/platform_expectations.h"
#include "tests/support/stm_reader.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using quill::test::RaisesFailure;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ExportObjTest : public ::testing::Test {
 protected:
  void SetUp() override { object_ = QEL_NewObject(); }
  // Runs after a failed assertion too, so the object is released either way.
  void TearDown() override { FreeObj(GetGlobalL(), object_); }

  std::string path(const std::string& name) const { return dir_ / name; }
  std::vector<std::string> entries() const { return dir_.entries(); }

  // Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
  // gives an empty string, so comparing with known content also proves that the file exists.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  static void writeFile(const std::string& file, const std::string& bytes) {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // Fills in the one supported combination, format 2, options 0 and compress 0, and leaves just
  // the target and replace to the test.
  void exportTo(const std::string& file, unsigned char replace = 1) {
    ExportObj(2, GetGlobalL(), object_, file.c_str(), 0, replace, 0);
  }

  quill::test::TempDir dir_;
  void* object_ = nullptr;
};

// The system's words for a name that is taken already, which is what the
// move or link without replacing runs into.
std::string nameTakenText() {
#ifdef _WIN32
  return quill::systemErrorText(ERROR_ALREADY_EXISTS);
#else
  return quill::systemErrorText(EEXIST);
#endif
}

// Puts the lowest byte first, whatever the machine's own byte order: 258, which is 0x102, becomes
// 02 01 00 00.
std::string le32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

TEST_F(ExportObjTest, WritesTheFieldsInTheOrderSet) {
  // The explicit length of 11 keeps the zero byte and the two bytes after it, which a plain C
  // string would lose. Together with the CR LF and the 0xFF they show that the value is written
  // without any text conversion.
  const std::string source("x = 1;\r\n\0y\xFF", 11);
  QEL_SetField(object_, "name", "Calc", 4);
  QEL_SetField(object_, "group", "", 0);
  QEL_SetField(object_, "source", source.data(), source.size());
  // The second value for name must appear in the first position, where name was set originally,
  // and not after source.
  QEL_SetField(object_, "name", "Sum", 3);
  exportTo(path("Calc.qef.stm"));

  const auto read = quill::test::readStmFile(path("Calc.qef.stm"));
  ASSERT_TRUE(read.content) << read.error;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(read.content->fields, (Fields{{"name", "Sum"}, {"group", ""}, {"source", source}}));
  // A single entry also shows that no temporary file stays beside the target.
  EXPECT_EQ(entries(), std::vector<std::string>{"Calc.qef.stm"});
}

TEST_F(ExportObjTest, WritesTheExactLayout) {
  QEL_SetField(object_, "k", "v\0", 2);
  exportTo(path("a.stm"));

  // The header is 8 bytes: the magic, the version 1 in two bytes, the format 2 and a zero. With
  // the field count (4), the key length and key (4 + 1) and the value length and value (4 + 2)
  // that makes 23 bytes. The lengths given to std::string keep the zero bytes in the literals.
  std::string expected =
      std::string("QSTM\x01\x00\x02\x00", 8) + le32(1) + le32(1) + "k" + le32(2) + std::string("v\0", 2);
  // The checksum is worked out over those 23 bytes before it is appended, so it does not cover
  // itself; the whole file is 27 bytes.
  expected += le32(static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(expected.data()), static_cast<uInt>(expected.size()))));
  EXPECT_EQ(contents(path("a.stm")), expected);
}

// Modes and the umask are POSIX matters.
#ifndef _WIN32
TEST_F(ExportObjTest, GivesTheFileMode0666LessTheUmask) {
  // The mask 027 takes write from the group and everything from others, so 0666 becomes 0640. It
  // differs from the 0600 a temporary file is usually created with, so a mode left unadjusted
  // would be noticed.
  const mode_t saved = umask(027);
  exportTo(path("a.stm"));
  umask(saved);
  struct stat info {};
  ASSERT_EQ(stat(path("a.stm").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}
#endif

TEST_F(ExportObjTest, ReplacesAnExistingFileOnlyWhenAskedTo) {
  QEL_SetField(object_, "name", "Calc", 4);
  const std::string file = path("Calc.qef.stm");
  writeFile(file, "old");

  // With replace 0 the export has to fail and keep the old bytes; the same call with replace 1
  // further down then succeeds on the same file.
  EXPECT_THAT([&] { exportTo(file, 0); },
              RaisesFailure(quill::kRuntimeError, "Cannot write \"" + file + "\": " + nameTakenText()));
  EXPECT_EQ(contents(file), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"Calc.qef.stm"});

  exportTo(file, 1);
  EXPECT_TRUE(quill::test::readStmFile(file).content);
}

// What an unsupported call gets: the runtime's state, the test's object,
// an object released before, an address that is no handle, and a target.
struct ExportArguments {
  void* state;
  void* object;
  void* released;
  void* foreign;
  const char* target;
};

struct UnsupportedExport {
  const char* what;
  // A plain function pointer, so the table's lambdas capture nothing and get their handles through
  // ExportArguments. Each row departs from a valid call in one argument, which ties the failure to
  // that argument.
  void (*call)(const ExportArguments&);
};
QUILL_PRINTS_AS_ITS_WHAT(UnsupportedExport)

const UnsupportedExport kUnsupportedExports[] = {
    {"format 0", [](const ExportArguments& a) { ExportObj(0, a.state, a.object, a.target, 0, 1, 0); }},
    {"format 3", [](const ExportArguments& a) { ExportObj(3, a.state, a.object, a.target, 0, 1, 0); }},
    {"options 1", [](const ExportArguments& a) { ExportObj(2, a.state, a.object, a.target, 1, 1, 0); }},
    {"options high bit",
     [](const ExportArguments& a) { ExportObj(2, a.state, a.object, a.target, uint64_t{1} << 63, 1, 0); }},
    {"replace 2", [](const ExportArguments& a) { ExportObj(2, a.state, a.object, a.target, 0, 2, 0); }},
    {"compress 1", [](const ExportArguments& a) { ExportObj(2, a.state, a.object, a.target, 0, 1, 1); }},
    {"null state", [](const ExportArguments& a) { ExportObj(2, nullptr, a.object, a.target, 0, 1, 0); }},
    {"foreign state", [](const ExportArguments& a) { ExportObj(2, a.foreign, a.object, a.target, 0, 1, 0); }},
    {"null object", [](const ExportArguments& a) { ExportObj(2, a.state, nullptr, a.target, 0, 1, 0); }},
    {"foreign object", [](const ExportArguments& a) { ExportObj(2, a.state, a.foreign, a.target, 0, 1, 0); }},
    {"released object",
     [](const ExportArguments& a) { ExportObj(2, a.state, a.released, a.target, 0, 1, 0); }},
    {"null path", [](const ExportArguments& a) { ExportObj(2, a.state, a.object, nullptr, 0, 1, 0); }},
    {"empty path", [](const ExportArguments& a) { ExportObj(2, a.state, a.object, "", 0, 1, 0); }},
};

class UnsupportedExportTest : public ExportObjTest,
                              public ::testing::WithParamInterface<UnsupportedExport> {};

TEST_P(UnsupportedExportTest, RaisesAndWritesNothing) {
  const std::string file = path("a.stm");
  // Made while object_ is still alive, so the released handle cannot be the same address as the
  // valid one.
  void* released = QEL_NewObject();
  FreeObj(GetGlobalL(), released);
  int foreign = 0;
  // Borrows the characters of file and the address of foreign, so both have to outlive the call
  // below.
  const ExportArguments arguments{GetGlobalL(), object_, released, &foreign, file.c_str()};
  // The wording differs from row to row, so the test asks just for a message that is not empty.
  EXPECT_THAT([&] { GetParam().call(arguments); }, RaisesFailure(quill::kRuntimeError, Not(IsEmpty())));
  EXPECT_TRUE(entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, UnsupportedExportTest, ::testing::ValuesIn(kUnsupportedExports),
                         quill::test::CaseName());

// The parameter is the value of replace: a directory must survive with 0 and with 1.
class DirectoryInTheWay : public ExportObjTest, public ::testing::WithParamInterface<unsigned char> {};

TEST_P(DirectoryInTheWay, IsNeverReplaced) {
  const std::string target = path("Calc.qef.stm");
  fs::create_directory(target);
  // A file inside makes it visible if the directory were emptied or swapped for another one.
  writeFile(target + "/inside", "kept");

  // The reason after the colon depends on the system and on replace, so the match stops at the
  // path.
  EXPECT_THAT([&] { exportTo(target, GetParam()); },
              RaisesFailure(quill::kRuntimeError, HasSubstr("Cannot write \"" + target + "\": ")));
  EXPECT_EQ(entries(), std::vector<std::string>{"Calc.qef.stm"}) << "the temporary file is left behind";
  EXPECT_EQ(contents(target + "/inside"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Replace, DirectoryInTheWay, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<unsigned char>& info) {
                           // Names the two cases by hand, since test names may hold just letters,
                           // digits and underscores.
                           return info.param == 0 ? std::string("NotReplacing") : std::string("Replacing");
                         });

// A write fails on demand only through a POSIX resource limit; on Windows a
// failed move shows the same clean-up (below).
#ifndef _WIN32
TEST_F(ExportObjTest, AFailedWriteLeavesTheTargetAsItWas) {
  // A file size limit makes the write itself fail (EFBIG) once the
  // temporary file has been made.
  const std::string target = path("Calc.qef.stm");
  writeFile(target, "old");
  // 65536 bytes, well over the 4096 allowed below, so the file cannot be completed.
  const std::string big(size_t{64} * 1024, 'x');
  QEL_SetField(object_, "source", big.data(), big.size());

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one again
  // afterwards without any privilege.
  small.rlim_cur = 4096;
  // By default this signal ends the process when a write passes the limit. Ignoring it turns that
  // into an EFBIG error from the write, which is the case under test.
  const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Matched under the limit, reported once it is lifted.
  ::testing::StringMatchResultListener explanation;
  // EXPECT_THAT would print a mismatch at once, and that output could itself run into the limit if
  // it goes to a file. The result and its explanation are therefore kept until the limit and the
  // signal handler are restored.
  const bool raised = ::testing::ExplainMatchResult(
      RaisesFailure(quill::kRuntimeError, "Cannot write \"" + target + "\": File too large"),
      [&] { exportTo(target); }, &explanation);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);

  EXPECT_TRUE(raised) << explanation.str();
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"Calc.qef.stm"});
}
#endif

TEST_F(ExportObjTest, RaisesWhenTheDirectoryIsMissing) {
  // The directory missing is not created, so there is nowhere to put the new file, let alone to
  // move it from.
  const std::string target = path("missing/Calc.qef.stm");
  EXPECT_THAT([&] { exportTo(target); },
              RaisesFailure(quill::kRuntimeError,
                            "Cannot write \"" + target + "\": " + quill::test::pathNotFoundText()));
}

TEST_F(ExportObjTest, WritesATargetWhoseNameLeavesNoRoomForASuffix) {
  // The name has 254 characters, which fits the usual limit of 255 for one level. A suffix of
  // seven such as ".XXXXXX" would make it 261, so the export has to find a shorter temporary name.
  const std::string target = path(std::string(250, 'n') + ".stm");
#ifdef _WIN32
  // The path is longer than MAX_PATH, which a system without long paths
  // refuses whatever the export does.
  if (!std::ofstream(target))
    GTEST_SKIP() << "the system takes no path of " << target.size() << " characters";
  // The probe above has created the target; it is removed so that the export starts with an empty
  // directory.
  ASSERT_TRUE(fs::remove(target));
#endif
  exportTo(target);
  EXPECT_TRUE(quill::test::readStmFile(target).content);
  EXPECT_EQ(entries().size(), 1u);
}

#ifdef _WIN32
TEST_F(ExportObjTest, WritesATargetWhosePathLeavesNoRoomForASuffix) {
  // The longest path the system takes without the "\\?\" prefix: the
  // temporary name beside it must be shorter than the target's.
  const std::string directory = path("");
  // MAX_PATH counts the terminating zero, which leaves 259 characters for the path itself.
  const std::size_t longest = MAX_PATH - 1;
  // Guarantees a name of at least 32 characters, which also keeps the subtraction below from
  // wrapping around.
  if (directory.size() + 32 > longest) {
    GTEST_SKIP() << "the temporary directory leaves no room for a long name: " << directory;
  }
  // Fills the path up to the limit exactly. With a directory of 40 characters, the name is 215
  // times 'p' plus the four of ".stm", and 40 + 219 is 259. The directory is joined by plain
  // concatenation, so it must already end in a separator.
  const std::string name = std::string(longest - directory.size() - 4, 'p') + ".stm";
  exportTo(directory + name);
  EXPECT_TRUE(quill::test::readStmFile(directory + name).content);
  EXPECT_EQ(entries(), std::vector<std::string>{name});
}

TEST_F(ExportObjTest, AFailedMoveLeavesTheTargetAsItWas) {
  // Another opener that does not share deletion keeps the target from
  // being replaced once the temporary file is complete.
  const std::string target = path("Calc.qef.stm");
  writeFile(target, "old");
  // The missing FILE_SHARE_DELETE is what blocks the replacement. Reading and writing stay shared,
  // so the refusal comes from the move and not from a mere attempt to open the file.
  const HANDLE holder = ::CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << quill::systemErrorText(static_cast<int>(::GetLastError()));
  EXPECT_THAT([&] { exportTo(target); },
              RaisesFailure(quill::kRuntimeError, HasSubstr("Cannot write \"" + target + "\": ")));
  ::CloseHandle(holder);

  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"Calc.qef.stm"}) << "the temporary file is left behind";
}

TEST_F(ExportObjTest, PassesOverTemporaryFilesLeftBehind) {
  // Files of an earlier process with the same id, which ended before it
  // could remove them, hold the first temporary names tried; they are
  // neither replaced nor moved into place.
  const std::string target = path("Calc.qef.stm");
  // Filled in ascending order of names, because the comparison with entries() depends on the
  // order.
  std::vector<std::string> expected{"Calc.qef.stm"};
  for (unsigned attempt : {1u, 2u}) {
    char suffix[32];
    // Has to follow the pattern of the real temporary names, process id in hexadecimal and attempt
    // in decimal: process 0x1a2c gives "Calc.qef.stm.1a2c-1" and "-2". With any other pattern the
    // export would meet no taken name and the test would prove nothing.
    std::snprintf(suffix, sizeof suffix, ".%lx-%u", static_cast<unsigned long>(::GetCurrentProcessId()),
                  attempt);
    expected.push_back(std::string("Calc.qef.stm") + suffix);
    writeFile(path(expected.back()), "left behind");
  }
  exportTo(target);

  EXPECT_TRUE(quill::test::readStmFile(target).content);
  EXPECT_EQ(entries(), expected);
  // Starts at 1 because entry 0 is the exported target; the others must still hold their old
  // bytes.
  for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(contents(path(expected[i])), "left behind");
}
#endif

}  // namespace
