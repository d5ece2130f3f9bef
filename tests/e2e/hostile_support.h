// What the fault-injection and hostile-library tests share: a small file
// system that fills up, a snapshot of a tree that leaves the output
// directory out (and its comparison), running the tool under resource
// limits, and reading the peak memory of a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/e2e/tree_snapshot.h"

namespace quill::e2e {

// A tmpfs of `size` (mount's notation, "64k") mounted on a new directory.
// Unmounted when the object goes. Mounting needs root (or the capability);
// when it fails, `mounted()` is false and `reason()` says why.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& mountPoint, const std::string& size);
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs();

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  std::string reason_;
};

// Everything below `root` except what lies below `excluded` (a path
// relative to root, without a trailing "/"; the excluded directory itself
// is not listed either). Keys as in snapshotTree. Raises when a part of the
// tree cannot be read.
TreeSnapshot snapshotOutside(const std::string& root, const std::string& excluded);

// The differences between two snapshots (added, removed or changed paths:
// kind, bytes, modification time), one per line; empty when they agree.
std::string describeChanges(const TreeSnapshot& before, const TreeSnapshot& after);

// True when the tools were built with AddressSanitizer: they then reserve
// terabytes of address space and use several times the memory of a plain
// build, so address-space limits and memory figures do not apply.
bool isSanitizerBuild();

// Runs `program` (quillsep of the target's build, or a copy of it, started
// as launchCommand starts it) with the largest file it may write limited to
// `maxFileBytes` (prlimit --fsize), SIGXFSZ left at its default: a write
// beyond the limit fails with EFBIG only because the tool ignores the
// signal. Empty result with `skipped` set (to resourceLimitsUnavailable(),
// skip_probes.h) when
// prlimit is missing.
struct LimitedRun {
  RunResult run;
  std::string skipped;  // why the run could not be made; empty when it ran
};
LimitedRun runQuillsepWithFileSizeLimit(const std::string& program, long maxFileBytes,
                                        const std::vector<std::string>& args, const RunOptions& options);

// Runs quillsep with its address space limited to `maxBytes` (prlimit --as).
LimitedRun runQuillsepWithAddressSpaceLimit(long maxBytes, const std::vector<std::string>& args,
                                            const RunOptions& options);

// Runs quillsep through /usr/bin/time -v and gives the peak resident set
// in kilobytes and the elapsed wall-clock seconds; nullopt for both when
// the time program is missing (the run is then made directly). The time
// program's lines are taken off `err`.
struct MeasuredRun {
  RunResult run;
  std::optional<long> peakKilobytes;
  std::optional<double> elapsedSeconds;
};
MeasuredRun runQuillsepMeasured(const std::vector<std::string>& args, const RunOptions& options);

}  // namespace quill::e2e
