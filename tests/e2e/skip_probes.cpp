/*
 * Looks for executables with access() and, for the unprivileged user, starts a copy of quillsep
 * through the setpriv it found. Function-local statics hold the answers, so a change to the system
 * after the first call goes unnoticed.
 */
#include "tests/e2e/skip_probes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/process_runner.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

std::string probeNobodyRun() {
  if (setprivPath().empty()) return "setpriv is missing";
  const test::TempDir dir;
  // User 65534 must be able to pass through this directory to reach the copy inside it.
  chmod(dir.path().c_str(), 0755);
  const RunResult probe = runProcess(setprivPath(), asNobody(copyOfQuillsep(dir.makeDir("install")), {}));
  // Exit status 0 alone is not enough: the output must be exactly the usage text, which shows that
  // quillsep itself ran.
  if (probe.exitStatus == 0 && probe.out == kUsage) return {};
  return "quillsep cannot run as user 65534 from here: " + probe.describe();
}

}  // namespace

const std::string& setprivPath() {
  static const std::string path = [] {
    for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
      if (access(candidate, X_OK) == 0) return std::string(candidate);
    }
    return std::string();
  }();
  return path;
}

const std::string& nobodyRunUnavailable() {
  static const std::string reason = probeNobodyRun();
  return reason;
}

const std::string& terminalUnavailable() {
  static const std::string reason = [] {
    const std::string why = test::terminalUnavailableReason();
    // The prefix goes only before a real reason, as a non-empty text means skip.
    return why.empty() ? why : "no pseudo-terminal: " + why;
  }();
  return reason;
}

const std::string& resourceLimitsUnavailable() {
  static const std::string reason = access("/usr/bin/prlimit", X_OK) == 0 ? "" : "prlimit is missing";
  return reason;
}

}  // namespace quill::e2e
