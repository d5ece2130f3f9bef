// quillsep binds every library it calls when it starts, so a missing one
// stops it before it does anything, even a run that only prints its usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The libraries a program binds when it starts, as the system's own tool
// lists them: readelf's NEEDED entries, objdump's DLL names.
std::set<std::string> boundLibraries(const std::string& program) {
  const bool windows = targetSystem() == System::kWindows;
  const RunResult listing = windows ? runProcess("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", program})
                                    : runProcess("/usr/bin/readelf", {"-d", program});
  std::set<std::string> names;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    if (windows) {
      const size_t at = line.find("DLL Name: ");
      if (at != std::string::npos) names.insert(line.substr(at + 10));
    } else if (line.find("(NEEDED)") != std::string::npos) {
      const size_t open = line.find('[');
      names.insert(line.substr(open + 1, line.find(']') - open - 1));
    }
  }
  return names;
}

TEST(StartupBinding, TheCopyRunsWithAllItsLibraries) {
  TempDir dir;
  const RunResult result = runTargetProgram(copyOfQuillsep(dir.path()), {});
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  EXPECT_EQ(result.out, kUsage);
}

// One case a component library of the target's build.
class MissingComponentLibrary : public ::testing::TestWithParam<std::string> {};

TEST_P(MissingComponentLibrary, StopsEvenTheUsageText) {
  const std::string& missing = GetParam();
  TempDir dir;
  const std::string program = copyOfQuillsep(dir.path());
  ASSERT_TRUE(fs::remove(copiedLibraryPath(dir.path(), missing.c_str())));
  const RunResult result = runTargetProgram(program, {});
  EXPECT_EQ(result.exitStatus, cannotStartStatus()) << result.describe();
  EXPECT_EQ(result.out, "");
  // The Linux loader names what is missing; wine, told to be quiet, does not.
  if (targetSystem() == System::kLinux) {
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(StartupBinding, MissingComponentLibrary, ::testing::ValuesIn(componentLibraries()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return test::caseName(info.param, info.index);
                         });

TEST(StartupBinding, EveryComponentLibraryIsADirectDependency) {
  const std::set<std::string> bound = boundLibraries(quillsepPath());
  for (const std::string& library : componentLibraries()) EXPECT_EQ(bound.count(library), 1u) << library;
  // On Linux the regular expression library is the system's own.
  if (targetSystem() == System::kLinux) {
    EXPECT_EQ(bound.count("libpcre2-posix.so.3"), 1u);
  }
}

}  // namespace
}  // namespace quill::e2e
