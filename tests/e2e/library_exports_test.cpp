// Each component library lets out only its calls: what its header marks,
// and on Linux the type information of the shared failure type, which the
// programs catch across the library boundary. Nothing else leaves a library,
// not even what the compiler instantiates from the C++ library's headers.
// The system's own tools read the tables: nm the dynamic symbols of a
// shared object, objdump the export table of a DLL.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/support/case_table.h"

namespace quill::e2e {
namespace {

// The names a shared object defines in its dynamic symbol table, demangled:
// "nm -D --defined-only -C" prints "address type name", and a demangled
// name may hold blanks.
std::set<std::string> dynamicSymbols(const std::string& library) {
  const RunResult dump = runProcess("/usr/bin/nm", {"-D", "--defined-only", "-C", library});
  EXPECT_EQ(dump.exitStatus, 0) << dump.describe();
  std::set<std::string> names;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t type = line.find(' ');
    if (type != std::string::npos && type + 3 < line.size()) names.insert(line.substr(type + 3));
  }
  return names;
}

// The names in a DLL's export table: the lines of objdump's
// "[Ordinal/Name Pointer] Table" up to the next blank line end in them.
std::set<std::string> exportTable(const std::string& dll) {
  const RunResult dump = runProcess("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", dll});
  EXPECT_EQ(dump.exitStatus, 0) << dump.describe();
  std::set<std::string> names;
  std::istringstream lines(dump.out);
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
    } else if (line.find_first_not_of(" \t") == std::string::npos) {
      inTable = false;
    } else if (inTable) {
      names.insert(line.substr(line.find_last_of(' ') + 1));
    }
  }
  return names;
}

// What every Linux library exports besides its calls: the failure type is
// one type in every module only if each names the same type information.
const std::set<std::string> kFailureType = {
    "typeinfo for quill::Failure",
    "typeinfo for quill::FailureInfo",
    "typeinfo for quill::OutOfMemory",
    "typeinfo name for quill::Failure",
    "typeinfo name for quill::FailureInfo",
    "typeinfo name for quill::OutOfMemory",
    "vtable for quill::Failure",
    "vtable for quill::FailureInfo",
    "vtable for quill::OutOfMemory",
};

struct ExportCase {
  std::string what;
  std::string library;  // its Linux name, or the DLL's for a Windows-only one
  std::set<std::string> calls;
  std::optional<OnlyOn> only = std::nullopt;
};
QUILL_PRINTS_AS_ITS_WHAT(ExportCase)

// The one list of each library's calls, for both systems.
const ExportCase kExportCases[] = {
    {"the function library",
     "libfuncdll.so",
     {"AddFuncToLibrary", "AddFuncToLibraryAt", "CommitFuncLibrary", "CreateFuncLibrary", "FreeFuncLibrary",
      "FreeFuncList", "FuncToObj", "NewFuncList", "ReadAllFuncFromFile"}},
    {"the object kernel",
     "libqelkrnl.so",
     {"QEL_DeleteObject", "QEL_FieldAt", "QEL_FieldCount", "QEL_IsObject", "QEL_NewObject", "QEL_SetField"}},
    {"the runtime state", "libpubkrnl.so", {"FreeObj", "GetGlobalL", "IsGlobalL"}},
    {"the stored-object export", "libqelutils.so", {"ExportObj"}},
    // On Linux the regular expressions are the system's own library.
    {"the regular expressions",
     "qelpcre.dll",
     {"pcre2_regcomp", "pcre2_regerror", "pcre2_regexec", "pcre2_regfree"},
     OnlyOn{System::kWindows, "a regular expression library of the build's own"}},
};

class LibraryExports : public ::testing::TestWithParam<ExportCase> {
 protected:
  void SetUp() override { QUILL_ONLY_ON(GetParam().only); }
};

TEST_P(LibraryExports, AreTheLibrarysCallsAlone) {
  const ExportCase& c = GetParam();
  const std::string path = builtLibraryPath(moduleName(c.library));
  if (targetSystem() == System::kWindows) {
    EXPECT_EQ(exportTable(path), c.calls) << path;
    return;
  }
  std::set<std::string> expected = c.calls;
  expected.insert(kFailureType.begin(), kFailureType.end());
  EXPECT_EQ(dynamicSymbols(path), expected) << path;
}

INSTANTIATE_TEST_SUITE_P(EachComponentLibrary, LibraryExports, ::testing::ValuesIn(kExportCases),
                         test::CaseName());

TEST(LibraryExportsTable, NamesEveryComponentLibrary) {
  std::set<std::string> listed;
  for (const ExportCase& c : kExportCases) {
    if (onlyOnReason(c.only).empty()) listed.insert(moduleName(c.library));
  }
  const std::set<std::string> built(componentLibraries().begin(), componentLibraries().end());
  EXPECT_EQ(listed, built);
}

}  // namespace
}  // namespace quill::e2e
