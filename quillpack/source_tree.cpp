/*
 * Walks a directory tree for files whose names end in ".qef" and reads single files whole, turning
 * the platform layer's error codes into FileError. The walk uses a stack of directories still to
 * visit instead of recursion: each step takes one directory, adds its files to the result and puts
 * its sub-directories on the stack. The order of the result comes from the final sort alone, not
 * from the walk. Each path is built in two spellings side by side, with the platform's separator
 * and with "/".
 */
#include "quillpack/source_tree.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "platform/path_rules.h"

namespace quill::pack {
namespace {

constexpr std::string_view kExtension = ".qef";

// The size is tested first because the subtraction would wrap around for a shorter name such as
// "qef", and substr would throw. The comparison is case-sensitive, and a file called just ".qef"
// passes with an empty name.
bool endsWithExtension(std::string_view name) {
  return name.size() >= kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension;
}

// A directory below the source directory, with the platform's separators
// and with "/" (built level by level: on Windows the trail byte of a
// double-byte character may have the separator's value).
struct PendingDir {
  std::string relativeDir;
  std::string recordDir;
};

// Adds the files of one directory below sourceDir to files and its
// sub-directories to pending.
void listOneDirectory(const std::string& sourceDir, const PendingDir& dir, std::vector<SourceFile>& files,
                      std::vector<PendingDir>& pending) {
  const std::string& relativeDir = dir.relativeDir;
  const std::string path = relativeDir.empty() ? sourceDir : platform::joinPath(sourceDir, relativeDir);
  const platform::DirectoryListing listing = platform::listDirectory(path);
  if (listing.failure == platform::DirectoryListing::Failure::kOpen) {
    raiseFailure(kFileError,
                 describeSystemError(relativeDir.empty() ? "open source directory" : "read directory", path,
                                     listing.error));
  }
  const auto relativeOf = [&](const std::string& name) {
    return relativeDir.empty() ? name : relativeDir + platform::kPathSeparator + name;
  };
  for (const platform::DirectoryEntry& entry : listing.entries) {
    const std::string relativePath = relativeOf(entry.name);
    const std::string recordPath = dir.recordDir.empty() ? entry.name : dir.recordDir + '/' + entry.name;
    if (entry.kind == platform::EntryKind::kDirectory) {
      pending.push_back({relativePath, recordPath});
    } else if (entry.kind == platform::EntryKind::kRegularFile && endsWithExtension(entry.name)) {
      files.push_back({relativePath, relativeDir, entry.name.substr(0, entry.name.size() - kExtension.size()),
                       recordPath});
    }
  }
  // The entries listed before the failure have been handled by now, but the exception discards
  // them with the caller's vector. The last entry is taken as the one whose kind could not be
  // determined.
  if (listing.failure == platform::DirectoryListing::Failure::kKind) {
    const std::string relativePath = relativeOf(listing.entries.back().name);
    raiseFailure(kFileError,
                 describeSystemError("read", platform::joinPath(sourceDir, relativePath), listing.error));
  }
  if (listing.failure == platform::DirectoryListing::Failure::kRead) {
    raiseFailure(kFileError, describeSystemError("read directory", path, listing.error));
  }
}

}  // namespace

std::vector<SourceFile> listSourceFiles(const std::string& sourceDir) {
  std::vector<SourceFile> files;
  // One element with empty strings stands for the source directory itself; with an empty stack the
  // loop would not run.
  std::vector<PendingDir> pending{{}};
  while (!pending.empty()) {
    // Moved out before the call, since listOneDirectory appends to pending and a reallocation
    // would invalidate a reference into it.
    const PendingDir dir = std::move(pending.back());
    pending.pop_back();
    listOneDirectory(sourceDir, dir, files, pending);
  }
  // std::string compares as unsigned bytes.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.relativePath < b.relativePath; });
  return files;
}

platform::FileContent readSourceFile(const std::string& path) {
  platform::FileContent content;
  // The two special results are tested before the general case, which would describe them as
  // system errors.
  const int error = platform::readRegularFile(path, content, kLargestSource);
  if (error == platform::kNotARegularFile) {
    raiseFailure(kFileError, "Cannot read \"" + path + "\": not a regular file");
  }
  if (error == platform::kOverTheLimit) {
    raiseFailure(kFileError, "Cannot pack \"" + path +
                                 "\": it is longer than a function's source text may be, " +
                                 std::to_string(kLargestSource) + " bytes");
  }
  if (error != 0) raiseFailure(kFileError, describeSystemError("read", path, error));
  return content;
}

}  // namespace quill::pack
