// The probes that decide whether an end-to-end test can set up what it
// needs: a locale, the unprivileged user 65534, a pseudo-terminal, resource
// limits. Each is made at most once a test program and kept; each gives an
// empty text when the thing can be had, else the reason that the test's
// skip gives (GTEST_SKIP). What only one system has is asked with
// QUILL_ONLY_ON (target_platform.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::e2e {

// A locale that localedef makes from the source `input` ("zh_CN") and the
// character map `charmap` ("GBK") into a directory of the test program's
// own, as `name`, by default "<input>.<charmap>" ("zh_CN.GBK"); all such
// locales share the directory, which stays until the program ends. A
// character map that is not ASCII-compatible (Shift_JIS) is made without
// the warning that says so.
struct MadeLocale {
  std::string name;         // "zh_CN.GBK"
  std::string unavailable;  // why localedef could not make it; empty when made
  // LOCPATH and LC_ALL for a run in the locale (RunOptions::env); empty
  // when the locale could not be made.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};
const MadeLocale& madeLocale(const std::string& input, const std::string& charmap,
                             const std::string& name = "");

// The path of setpriv, which runs a program as another user; empty when it
// is missing.
const std::string& setprivPath();

// Empty when a copy of quillsep of the target's build (copyOfQuillsep)
// runs as the user 65534 through setpriv and prints its usage; else why not
// ("setpriv is missing", or the probe's run).
const std::string& nobodyRunUnavailable();

// Empty when a pseudo-terminal can be had for StdoutMode::kTerminal.
const std::string& terminalUnavailable();

// Empty when prlimit, which limits a run's resources, is there.
const std::string& resourceLimitsUnavailable();

}  // namespace quill::e2e
