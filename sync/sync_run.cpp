#include "sync/sync_run.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "common/failure.h"
#include "common/sha256.h"
#include "export/stored_object_export.h"
#include "file_dates/stamp_file_time.h"
#include "filter/name_filter.h"
#include "funcdll/include/funcdll.h"
#include "funclib/func_library.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/replacement_file.h"
#include "platform/tree_files.h"
#include "quillpack/source_tree.h"
#include "sync/sync_report.h"
#include "sync/sync_targets.h"
#include "sync/target_looks.h"
#include "sync/tree_writer.h"
#include "sync_record/sync_record.h"

namespace quill::sync {
namespace {

struct ListDeleter {
  void operator()(FuncList* list) const { FreeFuncList(list); }
};

std::optional<std::string> storedText(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

RecordEntry recordEntryOf(const FuncEntry& entry, std::string sha256) {
  return {std::move(sha256), entry.position, storedText(entry.name), storedText(entry.groupPath),
          storedText(entry.modified)};
}

std::string inDirectory(const std::string& dir, const std::string& relative) {
  return platform::joinPath(dir, relative);
}

// The record's content in parts that follow each other, the lines of each
// part made on a thread of its own: a record of a hundred thousand files
// takes a while to put into words.
std::vector<std::string> formatRecordParts(const SyncRecord& record) {
  constexpr std::size_t kLinesAPart = 8192;
  constexpr std::size_t kMostParts = 8;
  const std::size_t count = std::min(kMostParts, record.size() / kLinesAPart + 1);
  std::vector<std::string> parts(count + 1);
  parts[0] = std::string(kRecordHeader) + "\n";
  std::vector<SyncRecord::const_iterator> bounds{record.begin()};
  for (std::size_t part = 1; part < count; ++part)
    bounds.push_back(std::next(bounds.back(), static_cast<std::ptrdiff_t>(record.size() / count)));
  bounds.push_back(record.end());
  const auto format = [&](std::size_t part) {
    parts[part + 1].reserve(record.size() / count * 160);
    appendSyncRecordLines(parts[part + 1], bounds[part], bounds[part + 1]);
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t part = 1; part < count; ++part) helpers.emplace_back(format, part);
  } catch (const std::system_error&) {
    // Without threads, this one formats the parts that have none.
  }
  for (std::size_t part = helpers.size() + 1; part < count; ++part) format(part);
  format(0);
  for (std::thread& helper : helpers) helper.join();
  return parts;
}

// One run: the library's targets against what the directory and the
// record hold.
class SyncRun {
 public:
  SyncRun(const SyncSettings& settings, std::optional<SyncRecord> oldRecord, int64_t recordTime)
      : settings_(settings),
        report_(settings.quiet),
        oldRecord_(std::move(oldRecord)),
        recordTime_(recordTime) {}

  int run(const FuncList& list) {
    const std::vector<SyncTarget> targets = composeSyncTargets(list, settings_, report_);
    if (settings_.prune) targetPaths_.reserve(targets.size());
    TargetLooks looks(targets, lookSettings(targets));
    for (std::size_t i = 0; i < targets.size(); ++i) {
      syncTarget(targets[i], looks.take(i));
      if (settings_.prune) targetPaths_.insert(targets[i].recordPath);
    }
    carryOverOrPrune();
    writeRecord();
    return report_.finish();
  }

 private:
  // The looks change the files themselves, unless nothing is to change or
  // the order of the changes could show.
  LookSettings lookSettings(const std::vector<SyncTarget>& targets) const {
    LookSettings looks;
    looks.record = oldRecord_ ? &*oldRecord_ : nullptr;
    looks.recordTime = recordTime_;
    looks.force = settings_.force;
    looks.change = !settings_.dryRun && !directoriesMayMeetFiles(targets);
    return looks;
  }

  void syncTarget(const SyncTarget& target, TargetLook& look) {
    try {
      syncFile(target, look);
    } catch (const Failure& failure) {
      report_.failure(failure.message());
      // What the record knew of the file stays.
      if (const RecordEntry* old = recorded(target.recordPath)) newRecord_[target.recordPath] = *old;
    }
  }

  const RecordEntry* recorded(const std::string& recordPath) const {
    if (!oldRecord_) return nullptr;
    const auto found = oldRecord_->find(recordPath);
    return found != oldRecord_->end() ? &found->second : nullptr;
  }

  void syncFile(const SyncTarget& target, TargetLook& look) {
    if (look.error != 0) raiseFailure(kFileError, describeSystemError("read", target.path, look.error));
    if (look.file.kind == platform::ExistingFile::Kind::kOther)
      raiseFailure(kFileError, "Cannot write \"" + target.path + "\": not a regular file");
    if (!look.failure.empty()) raiseFailure(kFileError, look.failure);
    switch (look.action) {
      case SyncAction::kCreate:
        changeFile(target, look);
        report_.create(target.shownPath);
        return finishInPlace(target, std::move(look.textHash), true);
      case SyncAction::kUpdate:
        changeFile(target, look);
        report_.update(target.shownPath);
        return finishInPlace(target, std::move(look.textHash), true);
      case SyncAction::kDate:
        changeFile(target, look);
        report_.date(target.shownPath);
        return finishInPlace(target, std::move(look.textHash), true);
      case SyncAction::kNone:
        report_.unchanged();
        return finishInPlace(target, std::move(look.textHash), false);
      default:
        return leaveEditedFile(target, look);
    }
  }

  // Makes the change the look decided on, unless it made it already or
  // nothing is to change.
  void changeFile(const SyncTarget& target, const TargetLook& look) {
    if (look.done || settings_.dryRun) return;
    const FuncEntry& entry = *target.entry;
    if (look.action == SyncAction::kDate) return writer_.date(target.path, entry.timeStamp);
    const bool replace = look.action == SyncAction::kUpdate;
    if (!replace) writer_.ensureDirectory(target.dir);
    writer_.writeWhole(target.path, entryText(entry.text), entry.timeStamp, replace);
  }

  // The file's bytes differ from the function's text, and the record says
  // the user changed them: the file stays as it is.
  void leaveEditedFile(const SyncTarget& target, const TargetLook& look) {
    const RecordEntry* old = recorded(target.recordPath);
    if (look.action == SyncAction::kConflictUnrecorded) {
      report_.conflict(target.shownPath, "not written by sync");
    } else {
      if (look.action == SyncAction::kKeep) {
        report_.keep(target.shownPath, "edited");
      } else {
        report_.conflict(target.shownPath, "edited, and changed in the library");
      }
      newRecord_[target.recordPath] = recordEntryOf(*target.entry, old->sha256);
    }
    writeStoredObject(target, false);
  }

  // The file holds the function's text: recorded so, and its ".stm" made
  // when the ".qef" was written or dated or the ".stm" is missing.
  void finishInPlace(const SyncTarget& target, std::string textHash, bool qefChanged) {
    newRecord_[target.recordPath] = recordEntryOf(*target.entry, std::move(textHash));
    writeStoredObject(target, qefChanged);
  }

  void writeStoredObject(const SyncTarget& target, bool qefChanged) {
    if (!settings_.stm) return;
    if (!qefChanged && platform::isRegularFile(target.path + ".stm")) return;
    if (settings_.dryRun) return;
    try {
      exportStoredObject(*target.entry, target.path);
    } catch (const Failure& failure) {
      report_.failure("Cannot write \"" + target.path + ".stm\": " + failure.message());
    }
  }

  // Recorded files that no selected function wrote this run: kept in the
  // record, or with --prune removed unless edited.
  void carryOverOrPrune() {
    if (!oldRecord_) {
      if (settings_.prune) listUnrecordedFiles();
      return;
    }
    const bool filterInForce = isNamePatternInForce(settings_.pattern);
    const NameFilter filter(filterInForce ? settings_.pattern : std::string());
    // Every recorded file of a target is in the new record by now (as it
    // is, or as the record knew it when it failed). Both records are in
    // path order: the targets' are passed by on the way.
    auto next = newRecord_.begin();
    for (const auto& [recordPath, entry] : *oldRecord_) {
      while (next != newRecord_.end() && next->first < recordPath) ++next;
      if (next != newRecord_.end() && next->first == recordPath) continue;
      const bool considered =
          settings_.prune &&
          (!filterInForce || filter.matchesNamePattern(entry.name ? entry.name->c_str() : ""));
      if (!considered) {
        newRecord_.emplace_hint(next, recordPath, entry);
        continue;
      }
      pruneFile(recordPath, entry);
    }
    listUnrecordedFiles();
    if (!settings_.dryRun) removeEmptyDirectories();
  }

  std::string shownOf(const std::string& recordPath) const {
    std::string shown = recordPath;
    std::replace(shown.begin(), shown.end(), '/', platform::kPathSeparator);
    return shown;
  }

  void pruneFile(const std::string& recordPath, const RecordEntry& entry) {
    const std::string shown = shownOf(recordPath);
    const std::string path = inDirectory(settings_.dir, shown);
    platform::ExistingFile file;
    if (const int error = platform::readExistingFile(path, file)) {
      report_.failure(describeSystemError("read", path, error));
      newRecord_[recordPath] = entry;
      return;
    }
    if (file.kind == platform::ExistingFile::Kind::kMissing) return;  // gone already: forgotten
    if (file.kind != platform::ExistingFile::Kind::kRegularFile || sha256Hex(file.bytes) != entry.sha256) {
      report_.keep(shown, "edited");
      newRecord_[recordPath] = entry;
      return;
    }
    try {
      if (!settings_.dryRun) {
        writer_.remove(path);
        if (platform::isRegularFile(path + ".stm")) writer_.remove(path + ".stm");
        noteEmptiedDirectories(recordPath);
      }
      report_.remove(shown);
    } catch (const Failure& failure) {
      report_.failure(failure.message());
      newRecord_[recordPath] = entry;
    }
  }

  void noteEmptiedDirectories(const std::string& recordPath) {
    for (std::size_t slash = recordPath.rfind('/'); slash != std::string::npos && slash > 0;
         slash = recordPath.rfind('/', slash - 1)) {
      emptiedDirectories_.insert(recordPath.substr(0, slash));
    }
  }

  // Deepest first: a directory is tried after everything below it.
  void removeEmptyDirectories() {
    std::vector<std::string> dirs(emptiedDirectories_.begin(), emptiedDirectories_.end());
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
      return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& dir : dirs)
      platform::removeEmptyDirectory(inDirectory(settings_.dir, shownOf(dir)));
  }

  // With --prune: every ".qef" file that neither a selected function nor
  // the record accounts for is named, and left alone.
  void listUnrecordedFiles() {
    if (!settings_.prune) return;
    platform::ExistingFile dir;
    if (platform::readExistingFile(settings_.dir, dir) != 0 ||
        dir.kind == platform::ExistingFile::Kind::kMissing)
      return;
    const bool filterInForce = isNamePatternInForce(settings_.pattern);
    const NameFilter filter(filterInForce ? settings_.pattern : std::string());
    std::vector<pack::SourceFile> files;
    try {
      files = pack::listSourceFiles(settings_.dir);
    } catch (const Failure& failure) {
      report_.failure(failure.message());
      return;
    }
    for (const pack::SourceFile& file : files) {
      if (targetPaths_.count(file.recordPath) != 0 || recorded(file.recordPath) != nullptr) continue;
      if (filterInForce && !filter.matchesNamePattern(file.name.c_str())) continue;
      report_.keep(file.relativePath, "not written by sync");
    }
  }

  void writeRecord() {
    if (settings_.dryRun) return;
    if (oldRecord_ ? *oldRecord_ == newRecord_ : newRecord_.empty()) return;
    const std::vector<std::string> parts = formatRecordParts(newRecord_);
    const std::vector<std::string_view> pieces(parts.begin(), parts.end());
    const std::string path = inDirectory(settings_.dir, std::string(kRecordFileName));
    if (const int error = platform::writeFileWhole(path, pieces, true))
      report_.failure(describeSystemError("write", path, error));
  }

  const SyncSettings& settings_;
  SyncReport report_;
  const std::optional<SyncRecord> oldRecord_;
  const int64_t recordTime_;  // the old record's modification time
  SyncRecord newRecord_;
  // With --prune, views of the targets' record paths, which outlive the
  // run's passes.
  std::unordered_set<std::string_view> targetPaths_;
  std::set<std::string> emptiedDirectories_;
  TreeWriter writer_;
};

}  // namespace

int runSync(const SyncSettings& settings) {
  std::unique_ptr<FuncList, ListDeleter> list(NewFuncList());
  ReadAllFuncFromFile(list.get(), settings.library.c_str());
  const std::string recordPath = inDirectory(settings.dir, std::string(kRecordFileName));
  platform::ExistingFile file;
  if (const int error = platform::readExistingFile(recordPath, file))
    raiseFailure(kFileError, describeSystemError("read", recordPath, error));
  std::optional<SyncRecord> record;
  if (file.kind == platform::ExistingFile::Kind::kRegularFile)
    record = parseSyncRecord(file.bytes, recordPath);
  return SyncRun(settings, std::move(record), file.modifiedTime).run(*list);
}

}  // namespace quill::sync
