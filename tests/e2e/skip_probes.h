// The probes that decide whether an end-to-end test can set up what it
// needs: a locale (the one catalogue of them that the unit tests use too,
// tests/support/locale_probes.h), the unprivileged user 65534, a
// pseudo-terminal, resource limits. Each is made at most once a test
// program and kept; each gives an empty text when the thing can be had,
// else the reason that the test's skip gives (GTEST_SKIP). What only one
// system has is asked with QUILL_ONLY_ON (target_platform.h).
#pragma once

#include <string>

#include "tests/support/locale_probes.h"

namespace quill::e2e {

using test::MadeLocale;
using test::madeLocale;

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
