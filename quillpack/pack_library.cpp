#include "quillpack/pack_library.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "common/failure.h"
#include "common/sha256.h"
#include "funcdll/include/funcdll.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "quillpack/group_path.h"
#include "quillpack/source_tree.h"
#include "sync_record/sync_record.h"

namespace quill::pack {
namespace {

struct WriterDeleter {
  // Discards the temporary file of a library that was not committed.
  void operator()(FuncLibraryWriter* writer) const { FreeFuncLibrary(writer); }
};

// "Pack function: " and the path; the path holds the tree's file names,
// which may hold any bytes.
void writeProgress(const std::string& path) {
  platform::writeOut("Pack function: ");
  platform::writeOutShown(path);
  platform::writeOut(platform::kLineBreak);
}

const char* textOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The record that `quill sync` left in the source directory, if any.
std::optional<sync::SyncRecord> readSyncRecord(const std::string& sourceDir) {
  const std::string path = platform::joinPath(sourceDir, std::string(sync::kRecordFileName));
  if (!platform::isRegularFile(path)) return std::nullopt;
  return sync::parseSyncRecord(readSourceFile(path).bytes, path);
}

// Positions for the files the record does not know: after the highest one
// it holds, one after the other in path order.
class NewPositions {
 public:
  explicit NewPositions(const sync::SyncRecord& record) {
    if (record.empty()) return;
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (const auto& [path, entry] : record) highest = std::max(highest, entry.position);
    exhausted_ = highest == std::numeric_limits<int64_t>::max();
    if (!exhausted_) next_ = highest + 1;
  }

  int64_t take(const std::string& path) {
    if (exhausted_) raiseFailure(kFileError, "No list position is left for \"" + path + "\"");
    const int64_t position = next_;
    if (position == std::numeric_limits<int64_t>::max()) exhausted_ = true;
    ++next_;
    return position;
  }

 private:
  int64_t next_ = 1;
  bool exhausted_ = false;
};

// Adds the function of one file. A file the record holds with the same
// bytes gets back its row exactly; an edited one keeps its place, name and
// group path and takes the file's date; any other file is a new function,
// named after the file and its directory as without a record.
void addFunction(FuncLibraryWriter* writer, const SourceFile& file, const platform::FileContent& content,
                 const sync::SyncRecord* record, NewPositions* newPositions, const std::string& path) {
  const std::optional<std::string> fileDate =
      content.modified ? localTimeText(*content.modified) : std::optional<std::string>();
  const auto recorded =
      record != nullptr ? record->find(file.recordPath) : sync::SyncRecord::const_iterator();
  if (record == nullptr || recorded == record->end()) {
    const std::string groupPath = groupPathFromDirectory(file.relativeDir);
    if (record == nullptr) {
      AddFuncToLibrary(writer, file.name.c_str(), groupPath.c_str(), textOrNull(fileDate),
                       content.bytes.data(), content.bytes.size());
    } else {
      AddFuncToLibraryAt(writer, newPositions->take(path), file.name.c_str(), groupPath.c_str(),
                         textOrNull(fileDate), content.bytes.data(), content.bytes.size());
    }
    return;
  }
  const sync::RecordEntry& entry = recorded->second;
  const bool unedited = sha256Hex(content.bytes) == entry.sha256;
  AddFuncToLibraryAt(writer, entry.position, textOrNull(entry.name), textOrNull(entry.groupPath),
                     unedited ? textOrNull(entry.modified) : textOrNull(fileDate), content.bytes.data(),
                     content.bytes.size());
}

}  // namespace

std::optional<std::string> localTimeText(const platform::LocalTime& when) {
  if (when.year < 1 || when.year > 9999) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(when.year), when.month,
                when.day, when.hour, when.minute, when.second);
  return std::string(text);
}

void packLibrary(const std::string& libraryFile, const std::string& sourceDir) {
  const std::vector<SourceFile> files = listSourceFiles(sourceDir);
  const std::optional<sync::SyncRecord> record = readSyncRecord(sourceDir);
  std::optional<NewPositions> newPositions;
  if (record) newPositions.emplace(*record);
  std::unique_ptr<FuncLibraryWriter, WriterDeleter> writer(CreateFuncLibrary(libraryFile.c_str()));
  for (const SourceFile& file : files) {
    const std::string path = platform::joinPath(sourceDir, file.relativePath);
    const platform::FileContent content = readSourceFile(path);
    addFunction(writer.get(), file, content, record ? &*record : nullptr,
                newPositions ? &*newPositions : nullptr, path);
    writeProgress(path);
  }
  // Output that was lost must not end in a library that looks complete.
  platform::flushOut();
  CommitFuncLibrary(writer.get());
}

}  // namespace quill::pack
