// Runs against the recording doubles (this program's RUNPATH finds them
// before the real libraries of the same names).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "runtime/qelutils/include/qelutils.h"
#include "tests/doubles/call_log.h"
#include "tests/support/environment.h"
#include "tests/support/expect_failure.h"
#include "tests/support/stm_reader.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using quill::test::RaisesFailure;

// Points the log into dir_ for one test and clears a raise request inherited from the caller,
// which could cut a sequence short.
class RuntimeDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = dir_ / "calls.log";
    quill::test::setEnvironment("QUILL_CALL_LOG", log_);
    quill::test::unsetEnvironment("QUILL_DOUBLE_RAISE");
  }
  void TearDown() override {
    quill::test::unsetEnvironment("QUILL_CALL_LOG");
    quill::test::unsetEnvironment("QUILL_DOUBLE_RAISE");
  }

  // A log that was never created gives an empty list, since getline fails at once on a stream that
  // did not open.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The export of one object, in the order the tool makes the calls. The
  // object numbers go on rising through the process, so the lines name the
  // object as returned.
  void exportSequence(const std::string& target) {
    void* object = QEL_NewObject();
    QEL_SetField(object, "name", "Calc", 4);
    const char source[] = "a \"b\"\\\r\n\t\x01\x7F\xC3\xA9\0z";
    // The array has 16 bytes with its terminator, so 15 are passed: the zero byte inside counts as
    // data, and the z after it must still reach the log.
    QEL_SetField(object, "source", source, sizeof source - 1);
    // GetGlobalL runs while the arguments are evaluated, so its line comes before that of
    // ExportObj, and likewise for FreeObj.
    ExportObj(2, GetGlobalL(), object, target.c_str(), 0, 1, 0);
    FreeObj(GetGlobalL(), object);
  }

  // "objN" from the first logged line "QEL_NewObject() -> objN".
  std::string firstObjectName() const {
    const auto lines = logLines();
    if (lines.empty()) return std::string();
    const std::string& line = lines.front();
    return line.substr(line.rfind(' ') + 1);
  }

  quill::test::TempDir dir_;
  std::string log_;
};

TEST_F(RuntimeDoubleTest, LogsEveryCallWithItsArgumentsAndStillWritesTheFile) {
  const std::string target = dir_ / "out dir";
  fs::create_directory(target);
  exportSequence(target + "/Calc.qef.stm");

  const std::string obj = firstObjectName();
  ASSERT_EQ(obj.rfind("obj", 0), 0u) << obj;
  const std::vector<std::string> expected = {
      "QEL_NewObject() -> " + obj,
      "QEL_SetField(" + obj + ", name, \"Calc\")",
      "QEL_SetField(" + obj + ", source, \"a \\\"b\\\"\\\\\\r\\n\\t\\x01\\x7F\xC3\xA9\\x00z\")",
      "GetGlobalL() -> state1",
      // The path is logged as a text, with its backslashes (Windows) escaped.
      "ExportObj(2, state1, " + obj + ", " + quill::test::quotedText((target + "/Calc.qef.stm").c_str()) +
          ", 0, 1, 0)",
      "GetGlobalL() -> state1",
      "FreeObj(state1, " + obj + ")",
  };
  EXPECT_EQ(logLines(), expected);

  const auto read = quill::test::readStmFile(target + "/Calc.qef.stm");
  ASSERT_TRUE(read.content) << read.error;
  EXPECT_EQ(read.content->fields.size(), 2u);
}

// ExportObj, QEL_SetField and FreeObj log before they do their work, so the calls that throw here
// leave lines too.
TEST_F(RuntimeDoubleTest, LogsArgumentsAsReceivedAndBehavesLikeTheRealLibraries) {
  void* object = QEL_NewObject();
  const std::string obj = firstObjectName();
  int foreign = 0;
  // 1 << 40 does not fit in 32 bits, so the logged 1099511627776 shows that options was not cut;
  // 255 and 7 show that the flags are logged as numbers, not as 0 or 1.
  EXPECT_THROW(ExportObj(3, nullptr, &foreign, nullptr, uint64_t{1} << 40, 255, 7), quill::Failure);
  EXPECT_THROW(QEL_SetField(object, "k", nullptr, 2), quill::Failure);
  FreeObj(GetGlobalL(), object);
  // The number outlives the object, so the second FreeObj logs the same name before it throws.
  EXPECT_THROW(FreeObj(GetGlobalL(), object), quill::Failure);

  const std::vector<std::string> expected = {
      "QEL_NewObject() -> " + obj,          "ExportObj(3, null, foreign, null, 1099511627776, 255, 7)",
      "QEL_SetField(" + obj + ", k, null)", "GetGlobalL() -> state1",
      "FreeObj(state1, " + obj + ")",       "GetGlobalL() -> state1",
      "FreeObj(state1, " + obj + ")",
  };
  EXPECT_EQ(logLines(), expected);
}

struct RaiseCase {
  const char* operation;
  size_t linesLogged;  // of the seven of the whole sequence
};

void PrintTo(const RaiseCase& c, std::ostream* os) { *os << c.operation; }

// The count includes the call that raises: QEL_SetField stops at the first of its two calls, the
// second logged line, and GetGlobalL at its first, the fourth.
const RaiseCase kRaiseCases[] = {
    {"QEL_NewObject", 1}, {"QEL_SetField", 2}, {"GetGlobalL", 4}, {"ExportObj", 5}, {"FreeObj", 7},
};

// Takes only the parameter interface, as TestWithParam would bring in a second ::testing::Test
// base beside that of the fixture.
class RequestedRaise : public RuntimeDoubleTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(RequestedRaise, StopsTheSequenceAfterLoggingTheCall) {
  const RaiseCase& c = GetParam();
  quill::test::setEnvironment("QUILL_DOUBLE_RAISE", c.operation);
  const std::string target = dir_ / (std::string(c.operation) + ".stm");
  EXPECT_THAT([&] { exportSequence(target); }, RaisesFailure(quill::kRuntimeError));
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), c.linesLogged);
  EXPECT_EQ(lines.back().rfind(std::string(c.operation) + "(", 0), 0u) << lines.back();
  // operation is a C string, so it is compared through std::string to match characters and not
  // addresses.
  if (c.operation == std::string("QEL_NewObject") || c.operation == std::string("GetGlobalL")) {
    EXPECT_EQ(lines.back(), std::string(c.operation) + "()") << "a call that raised has no result";
  }
  // ExportObj raises before it writes, so the target exists only when the raise comes later, in
  // FreeObj.
  EXPECT_EQ(fs::exists(target), c.operation == std::string("FreeObj"));
}

INSTANTIATE_TEST_SUITE_P(Operations, RequestedRaise, ::testing::ValuesIn(kRaiseCases),
                         [](const ::testing::TestParamInfo<RaiseCase>& info) {
                           // GoogleTest needs these names to be unique, so an operation can stand
                           // in the table only once.
                           return std::string(info.param.operation);
                         });

}  // namespace
