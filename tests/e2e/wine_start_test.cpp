// The loader's trace taken off a wine program's standard error: the
// program's own bytes stay exactly as written, wherever trace lines fell
// between them, and only the loading of the program's own file counts as
// the program reached.
#include "tests/e2e/wine_start.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_table.h"

namespace quill::e2e {
namespace {

const std::string kKernel32 =
    "0024:trace:loaddll:build_module Loaded L\"C:\\\\windows\\\\system32\\\\kernel32.dll\" at "
    "000000007B600000: builtin\n";
const std::string kProgram =
    "0024:trace:loaddll:build_module Loaded L\"Z:\\\\tmp\\\\x\\\\QuillSep.EXE\" at 0000000140000000: "
    "native\n";
const std::string kFuncDll =
    "0024:trace:loaddll:build_module Loaded L\"Z:\\\\tmp\\\\x\\\\FuncDLL.DLL\" at 00000003F0F00000: native\n";
// Another process of the prefix, started by this start, writing its own trace.
const std::string kWineboot =
    "002c:trace:loaddll:build_module Loaded L\"C:\\\\windows\\\\system32\\\\wineboot.exe\" at "
    "0000000140000000: builtin\n";

struct TraceCase {
  const char* what;
  std::string err;
  bool reached;
  std::string programErr;
};
QUILL_PRINTS_AS_ITS_WHAT(TraceCase)

class LoaderTraceSplit : public ::testing::TestWithParam<TraceCase> {};

TEST_P(LoaderTraceSplit, KeepsTheProgramsBytesAndFindsItsFile) {
  const LoaderTrace trace = splitLoaderTrace(GetParam().err, "quillsep.exe");
  EXPECT_EQ(trace.reachedProgram, GetParam().reached);
  EXPECT_EQ(trace.programErr, GetParam().programErr);
}

INSTANTIATE_TEST_SUITE_P(
    Wine, LoaderTraceSplit,
    ::testing::Values(
        TraceCase{"nothing at all, as a start the server dropped", "", false, ""},
        TraceCase{"a message of wine's own and no trace", "wine client error:0: recvmsg: Connection reset\n",
                  false, "wine client error:0: recvmsg: Connection reset\n"},
        TraceCase{"the system's modules only", kKernel32 + kWineboot, false, ""},
        TraceCase{"the program and its DLL, then its report",
                  kKernel32 + kProgram + kFuncDll + "Exception X\r\n", true, "Exception X\r\n"},
        TraceCase{"a trace line between two writes of a line",
                  kProgram + "Exception X in mod" + kKernel32 + "ule Y at 00000000000000AB.\r\n", true,
                  "Exception X in module Y at 00000000000000AB.\r\n"},
        TraceCase{"a trace line right after hex digits of the program's", kProgram + "at 00AB" + kFuncDll,
                  true, "at 00AB"},
        TraceCase{"words like the trace's in the program's text", "loaddll: Loaded L\"quillsep.exe\"\n",
                  false, "loaddll: Loaded L\"quillsep.exe\"\n"},
        TraceCase{"a last trace line without its line end", kProgram + "x" + kKernel32.substr(0, 30), true,
                  "x"}),
    test::CaseName());

}  // namespace
}  // namespace quill::e2e
