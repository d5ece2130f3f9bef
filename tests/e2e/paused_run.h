// Runs a program of the target's build with the pause double
// (libquillpause.so, tests/doubles/read_pause.cpp) loaded first, so that
// a test can change files, or signal the program, at a known moment of
// its run: where the double stops it, `atPause` is called with the
// stopped process's id, and the program goes on (if it still runs) once
// that returns. Linux only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"

namespace quill::e2e {

// Where the double stops: one of its variables ("QUILL_PAUSE_OPEN") and
// what it names ("tree/b.qef", or a count for QUILL_PAUSE_READS).
struct PausePoint {
  std::string variable;
  std::string what;
};

// Runs `program` with `args` and `options` (its env gains the double's);
// `scratch` is an empty directory for the double's signals. A run that
// never reaches the pause fails the test, with what it did.
RunResult runPaused(const std::string& program, const std::vector<std::string>& args, RunOptions options,
                    const PausePoint& pause, const std::string& scratch,
                    const std::function<void(pid_t)>& atPause);

// The names in a directory, in no particular order.
std::vector<std::string> entryNames(const std::string& dir);

}  // namespace quill::e2e
