#include "quillpack/pack_library.h"

#include <cstdio>
#include <memory>

#include "common/failure.h"
#include "funcdll/include/funcdll.h"
#include "platform/console.h"
#include "quillpack/group_path.h"
#include "quillpack/source_tree.h"

namespace quill::pack {
namespace {

struct WriterDeleter {
  // Discards the temporary file of a library that was not committed.
  void operator()(FuncLibraryWriter* writer) const { FreeFuncLibrary(writer); }
};

void writeProgress(const std::string& line) {
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
    raiseFailure(kConsoleError, "Cannot write to standard output");
  }
}

}  // namespace

std::optional<std::string> localTimeText(const LocalTime& when) {
  if (when.year < 1 || when.year > 9999) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(when.year), when.month,
                when.day, when.hour, when.minute, when.second);
  return std::string(text);
}

void packLibrary(const std::string& libraryFile, const std::string& sourceDir) {
  const std::vector<SourceFile> files = listSourceFiles(sourceDir);
  std::unique_ptr<FuncLibraryWriter, WriterDeleter> writer(CreateFuncLibrary(libraryFile.c_str()));
  for (const SourceFile& file : files) {
    const std::string path = joinPath(sourceDir, file.relativePath);
    const SourceContent content = readSourceFile(path);
    const std::string groupPath = groupPathFromDirectory(file.relativeDir);
    const std::optional<std::string> modified =
        content.modified ? localTimeText(*content.modified) : std::optional<std::string>();
    AddFuncToLibrary(writer.get(), file.name.c_str(), groupPath.c_str(),
                     modified ? modified->c_str() : nullptr, content.bytes.data(), content.bytes.size());
    // The path holds the tree's file names, which may hold any bytes.
    writeProgress("Pack function: " + platform::shownOnOut(path) + "\n");
  }
  // Output that was lost must not end in a library that looks complete.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    raiseFailure(kConsoleError, "Cannot write to standard output");
  CommitFuncLibrary(writer.get());
}

}  // namespace quill::pack
