/*
 * Gives the tests a size-capped tmpfs that lives as long as its object, a text diff of two
 * directory snapshots, and ways to run a program under prlimit or time. The runners all build one
 * argument list, with the wrapper's options first and the words from launchCommand after them, and
 * pass it to runProcess. When limits are unavailable, the limited runs start nothing and return
 * the reason, while the measured run still goes ahead and leaves its figures empty.
 */
#include "tests/e2e/hostile_support.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/e2e/skip_probes.h"

namespace quill::e2e {
namespace {

namespace fs = std::filesystem;

std::string describeNode(const TreeNode& node) {
  std::ostringstream text;
  text << (node.isDirectory ? "directory"
           : node.isSymlink ? "link"
                            : "file")
       << " of " << node.bytes.size() << " bytes, mtime " << node.mtime.tv_sec << "." << node.mtime.tv_nsec;
  return text.str();
}

// Compares full contents as well as times, so a rewrite that keeps both size and mtime still
// counts as a change.
bool sameNode(const TreeNode& a, const TreeNode& b) {
  return a.isDirectory == b.isDirectory && a.isSymlink == b.isSymlink && a.bytes == b.bytes &&
         a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

bool executable(const char* path) { return access(path, X_OK) == 0; }

}  // namespace

// A refused mount, for example without the needed privilege, does not throw: mounted_ stays unset
// and reason_ holds the error text. A failure to create the directory does throw.
SmallTmpfs::SmallTmpfs(const std::string& mountPoint, const std::string& size) : mountPoint_(mountPoint) {
  fs::create_directories(mountPoint);
  const std::string data = "size=" + size + ",mode=0755";
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH lets the unmount succeed even while files on it are still open. The guard keeps a
  // failed mount from detaching something else at that path.
  if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

TreeSnapshot snapshotOutside(const std::string& root, const std::string& excluded) {
  return snapshotTree(root, excluded);
}

// Returns one line per difference, and an empty string when the snapshots match.
std::string describeChanges(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::string changes;
  for (const auto& [path, node] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      changes += "removed " + path + "\n";
    } else if (!sameNode(node, found->second)) {
      changes += "changed " + path + ": " + describeNode(node) + " -> " + describeNode(found->second) + "\n";
    }
  }
  // Paths in both snapshots were compared above, so this pass only looks for new ones.
  for (const auto& [path, node] : after) {
    if (before.count(path) == 0) changes += "added " + path + " (" + describeNode(node) + ")\n";
  }
  return changes;
}

bool isSanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  // The tests are built with the same flags as the tools.
  return true;
#else
  return false;
#endif
}

LimitedRun runQuillsepWithFileSizeLimit(const std::string& program, long maxFileBytes,
                                        const std::vector<std::string>& args, const RunOptions& options) {
  if (const std::string& why = resourceLimitsUnavailable(); !why.empty()) return {{}, why};
  // SIGXFSZ keeps its default action here: the tool itself must ignore it,
  // so that the write past the limit fails with EFBIG and is handled.
  std::vector<std::string> full = {"--fsize=" + std::to_string(maxFileBytes), "--"};
  // The "--" already in the list ends prlimit's own options, so dashes in these words reach the
  // program.
  for (std::string& word : launchCommand(program, args)) full.push_back(std::move(word));
  return {runProcess("/usr/bin/prlimit", full, options), ""};
}

LimitedRun runQuillsepWithAddressSpaceLimit(long maxBytes, const std::vector<std::string>& args,
                                            const RunOptions& options) {
  if (const std::string& why = resourceLimitsUnavailable(); !why.empty()) return {{}, why};
  // prlimit sets the limit on itself and the program inherits it through exec, so the test process
  // stays unlimited.
  std::vector<std::string> full = {"--as=" + std::to_string(maxBytes), "--"};
  for (std::string& word : launchCommand(quillsepPath(), args)) full.push_back(std::move(word));
  return {runProcess("/usr/bin/prlimit", full, options), ""};
}

MeasuredRun runQuillsepMeasured(const std::vector<std::string>& args, const RunOptions& options) {
  if (!executable("/usr/bin/time")) return {runQuillsep(args, options), std::nullopt, std::nullopt};
  // mkstemp writes the final name into this array, so it must be writable.
  char pattern[] = "/tmp/quill-time-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return {runQuillsep(args, options), std::nullopt, std::nullopt};
  close(fd);
  // With -o the report goes to the file and stays out of the program's stderr.
  std::vector<std::string> full = {"-v", "-o", pattern};
  for (std::string& word : launchCommand(quillsepPath(), args)) full.push_back(std::move(word));
  MeasuredRun measured{runProcess("/usr/bin/time", full, options), std::nullopt, std::nullopt};
  std::istringstream report(readFileBytes(pattern));
  unlink(pattern);
  for (std::string line; std::getline(report, line);) {
    const std::string rss = "Maximum resident set size (kbytes): ";
    const std::string wall = "Elapsed (wall clock) time (h:mm:ss or m:ss): ";
    if (const size_t at = line.find(rss); at != std::string::npos) {
      measured.peakKilobytes = std::stol(line.substr(at + rss.size()));
    } else if (const size_t at = line.find(wall); at != std::string::npos) {
      // "m:ss.cc" or "h:mm:ss"
      double seconds = 0;
      std::istringstream parts(line.substr(at + wall.size()));
      // Each part shifts the total up by sixty: "1:02.50" gives 1, then 62.5, and "1:00:05" gives
      // 1, 60, then 3605.
      for (std::string part; std::getline(parts, part, ':');) seconds = seconds * 60 + std::stod(part);
      measured.elapsedSeconds = seconds;
    }
  }
  return measured;
}

}  // namespace quill::e2e
