// quillsep binds every library it calls when it starts, so a missing one
// stops it before it does anything, even a run that only prints its usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console_texts.h"
#include "process_runner.h"
#include "temp_dir.h"

namespace quill::e2e {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string installCopy(const TempDir& dir) { return copyOfQuillsep(dir.path()); }

TEST(StartupBinding, TheCopyRunsWithAllItsLibraries) {
  TempDir dir;
  const RunResult result = runProcess(installCopy(dir), {});
  EXPECT_EQ(result.exitStatus, 0) << result.describe();
  EXPECT_EQ(result.out, kUsage);
}

TEST(StartupBinding, AnyMissingComponentLibraryStopsEvenTheUsageText) {
  for (const char* missing : kComponentLibraries) {
    TempDir dir;
    const std::string program = installCopy(dir);
    ASSERT_TRUE(fs::remove(copiedLibraryPath(dir.path(), missing))) << missing;
    const RunResult result = runProcess(program, {});
    EXPECT_NE(result.exitStatus, 0) << missing;
    EXPECT_EQ(result.out, "") << missing;
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.describe();
  }
}

TEST(StartupBinding, TheRegularExpressionLibraryIsADirectDependency) {
  const RunResult result = runProcess("/usr/bin/readelf", {"-d", quillsepPath()});
  ASSERT_EQ(result.exitStatus, 0) << result.describe();
  EXPECT_NE(result.out.find("[libpcre2-posix.so"), std::string::npos) << result.out;
  for (const char* library : kComponentLibraries)
    EXPECT_NE(result.out.find(std::string("[") + library + "]"), std::string::npos) << library;
}

}  // namespace
}  // namespace quill::e2e
