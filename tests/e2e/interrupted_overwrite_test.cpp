// A run killed while it overwrites an existing file must never leave that
// file looking complete but holding new bytes in front of old ones: what
// it holds is the old text whole, or a beginning of the new text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

constexpr size_t kNewSize = 32u << 20;
constexpr size_t kOldSize = 48u << 20;

// Starts quillsep over the tree, answering "A" to the overwrite question.
std::unique_ptr<ChildProcess> startOverwrite(const TempDir& dir) {
  return startTargetProgram(quillsepPath(), {dir / "lib.qfl", dir / "out"},
                            {.stdinMode = StdinMode::kPath,
                             .stdinPath = dir / "answer",
                             .stdoutMode = StdoutMode::kPath,
                             .stdoutPath = "/dev/null"});
}

void killAndReap(ChildProcess& child) {
  child.kill(SIGKILL);
  child.wait(deadlineIn(std::chrono::seconds(120)));
}

// Empty when the file is the old text or a beginning of the new one.
std::string describeIfMixed(const std::string& bytes) {
  if (bytes == std::string(kOldSize, 'o')) return {};
  if (bytes.size() > kNewSize) return "longer than the new text: " + std::to_string(bytes.size()) + " bytes";
  const size_t other = bytes.find_first_not_of('n');
  if (other == std::string::npos) return {};
  return "byte " + std::to_string(other) + " of " + std::to_string(bytes.size()) + " is '" + bytes[other] +
         "' after new text";
}

class InterruptedOverwrite : public ::testing::Test {
 protected:
  void SetUp() override {
    writeLibrary(dir_ / "lib.qfl", {function("Big", std::string(kNewSize, 'n'))});
    writeFileBytes(dir_ / "answer", "A\n");
    dir_.makeDir("out");
  }
  void resetTarget() { writeFileBytes(target_, std::string(kOldSize, 'o')); }

  TempDir dir_;
  const std::string target_ = dir_ / "out/Big.qef";
};

TEST_F(InterruptedOverwrite, KilledAsTheNewTextBeginsToArrive) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    resetTarget();
    const int watch = open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    const std::unique_ptr<ChildProcess> child = startOverwrite(dir_);
    // Kill the moment the first byte of the new text is in the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char first = 'o';
    while ((pread(watch, &first, 1, 0) != 1 || first != 'n') && std::chrono::steady_clock::now() < deadline) {
    }
    killAndReap(*child);
    close(watch);
    ASSERT_EQ(first, 'n') << "the new text never arrived";
    EXPECT_EQ(describeIfMixed(readFileBytes(target_)), "");
  }
}

TEST_F(InterruptedOverwrite, KilledAtVaryingMoments) {
  // A whole run first, to spread the kills over its length.
  resetTarget();
  const auto start = std::chrono::steady_clock::now();
  const ChildProcess::Ending whole = startOverwrite(dir_)->wait(deadlineIn(std::chrono::seconds(900)));
  ASSERT_EQ(whole.exitStatus, 0) << (whole.timedOut ? "timed out" : "");
  const auto length = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(readFileBytes(target_), std::string(kNewSize, 'n'));

  for (int eighth = 1; eighth < 8; ++eighth) {
    SCOPED_TRACE(std::to_string(eighth) + "/8 of a run");
    resetTarget();
    const std::unique_ptr<ChildProcess> child = startOverwrite(dir_);
    std::this_thread::sleep_for(length * eighth / 8);
    killAndReap(*child);
    EXPECT_EQ(describeIfMixed(readFileBytes(target_)), "");
  }
}

}  // namespace
}  // namespace quill::e2e
