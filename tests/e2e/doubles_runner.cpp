#include "tests/e2e/doubles_runner.h"

#include <filesystem>
#include <memory>

#include "tests/e2e/target_platform.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

namespace fs = std::filesystem;

// quillsep.exe, the DLLs of its own build that have no double, and the
// doubles, together in one directory, made once for the whole test program.
const std::string& windowsProgramBesideDoubles() {
  static const std::unique_ptr<test::TempDir> dir = [] {
    auto made = std::make_unique<test::TempDir>();
    const fs::path build = windowsBuildDir();
    for (const char* own : {"quillsep.exe", "FuncDLL.DLL", "qelpcre.dll"})
      fs::copy_file(build / own, *made / own);
    for (const char* doubled : {"qelkrnl.dll", "pubKrnl.dll", "QELUTILS.dll"}) {
      fs::copy_file(build / "tests" / "doubles" / doubled, *made / doubled);
    }
    return made;
  }();
  static const std::string program = *dir / "quillsep.exe";
  return program;
}

}  // namespace

RunResult runQuillsepWithDoubles(const std::vector<std::string>& args, RunOptions options) {
  if (targetSystem() == System::kWindows)
    return runTargetProgram(windowsProgramBesideDoubles(), args, options);
  options.env.push_back({"LD_LIBRARY_PATH", QUILL_DOUBLES_DIR});
  return runQuillsep(args, options);
}

}  // namespace quill::e2e
