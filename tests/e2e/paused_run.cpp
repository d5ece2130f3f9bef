/*
 * Stops a child program at a chosen point, lets a callback act there, and releases it again. The
 * two sides signal through files in the scratch directory: "paused" appears when the child stops,
 * and writing "go" lets it continue. The program runs on a second thread while the calling thread
 * polls, so its result may be read only after the join.
 */
#include "tests/e2e/paused_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/tree_snapshot.h"

namespace quill::e2e {
namespace {

// Polls 3000 times with 10 ms between, so it gives up after about 30 seconds.
bool waitForFile(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    if (pathExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

RunResult runPaused(const std::string& program, const std::vector<std::string>& args, RunOptions options,
                    const PausePoint& pause, const std::string& scratch,
                    const std::function<void(pid_t)>& atPause) {
  options.env.emplace_back("LD_PRELOAD", QUILL_READ_PAUSE);
  options.env.emplace_back(pause.variable, pause.what + ":" + scratch);
  // A sanitizer build insists on its runtime coming first.
  options.env.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
  RunResult run;
  std::thread child([&] { run = runTargetProgram(program, args, options); });
  const bool paused = waitForFile(scratch + "/paused");
  // The double writes its process id there before it stops.
  if (paused) atPause(static_cast<pid_t>(std::stol(readFileBytes(scratch + "/paused"))));
  // Written also when the wait gave up, so that a child pausing late is not held while join waits
  // for it.
  writeFileBytes(scratch + "/go", "");
  child.join();
  EXPECT_TRUE(paused) << "the run never reached the pause at " << pause.variable << " " << pause.what << ": "
                      << run.describe();
  return run;
}

std::vector<std::string> entryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace quill::e2e
