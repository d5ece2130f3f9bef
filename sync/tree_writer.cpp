/*
 * Makes, replaces, dates and removes files and the directories above them, and raises kFileError
 * when a platform call reports a failure. Directories are remembered without trailing separators
 * in two sets, those known to stand and those this writer made; ensureDirectory fills both and
 * madeDirectory reads the second. writeWhole does not call ensureDirectory, so a caller creating a
 * file in a new directory does that first.
 */
#include "sync/tree_writer.h"

#include "common/failure.h"
#include "file_dates/stamp_file_time.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/replacement_file.h"
#include "platform/tree_files.h"

namespace quill::sync {
namespace {

[[noreturn]] void raiseFileError(const char* what, const std::string& path, int error) {
  raiseFailure(kFileError, describeSystemError(what, path, error));
}

// A separator standing alone is kept, so that a root stays "/" and does not become an empty path.
std::string withoutTrailingSeparators(std::string dir) {
  while (dir.size() > 1 && platform::endsInSeparator(dir)) dir.pop_back();
  return dir;
}

}  // namespace

void TreeWriter::ensureDirectory(const std::string& dir) {
  const std::string key = withoutTrailingSeparators(dir);
  if (key.empty() || knownDirectories_.count(key) != 0) return;
  bool made = false;
  int error = platform::makeDirectoryLevel(key, &made);
  if (error != 0) {
    // Levels are made from the deepest missing one's parent down, each once.
    const std::string parent = platform::directoryPartOf(key);
    // The recursion needs a strictly shorter parent: a root that is its own parent fails here and
    // does not recurse for ever.
    if (parent.empty() || parent.size() >= key.size()) raiseFileError("create directory", key, error);
    ensureDirectory(parent);
    error = platform::makeDirectoryLevel(key, &made);
    if (error != 0) raiseFileError("create directory", key, error);
  }
  // Reached only without an error, so a level that failed is tried again next time.
  knownDirectories_.insert(key);
  if (made) madeDirectories_.insert(key);
}

bool TreeWriter::madeDirectory(const std::string& dir) const {
  return madeDirectories_.count(withoutTrailingSeparators(dir)) != 0;
}

void TreeWriter::writeWhole(const std::string& path, std::string_view bytes, double timeStamp, bool replace) {
  // Dated before it takes its place: the file never shows at its path
  // undated.
  if (const int error = platform::writeFileWhole(path, {bytes}, replace, packDosDateTime(timeStamp)))
    raiseFileError(replace ? "replace" : "create", path, error);
}

void TreeWriter::date(const std::string& path, double timeStamp) {
  if (!platform::setModificationTime(path, packDosDateTime(timeStamp))) {
    raiseFailure(kFileError, "Cannot date \"" + path + "\"");
  }
}

void TreeWriter::remove(const std::string& path) {
  if (const int error = platform::removeFile(path)) raiseFileError("remove", path, error);
}

}  // namespace quill::sync
