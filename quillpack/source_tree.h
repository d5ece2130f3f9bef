// The ".qef" files of a source tree and their contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tree_reading.h"

namespace quill::pack {

struct SourceFile {
  std::string relativePath;  // below the source directory, the platform's separator between levels
  std::string relativeDir;   // its directory part without the final separator, "" at the top
  std::string name;          // the file name without ".qef"
  std::string recordPath;    // relativePath with "/" between levels on every system
};

// Every regular file whose name ends in ".qef" at any depth below
// sourceDir, in byte order of relativePath. Symbolic links below sourceDir
// (on Windows every reparse point) are passed over, whether they point to
// files or to directories; sourceDir itself may be one. Raises FileError
// when sourceDir or a directory below it cannot be read.
std::vector<SourceFile> listSourceFiles(const std::string& sourceDir);

// The longest source text a library holds: SQLite's limit of a text.
inline constexpr std::uint64_t kLargestSource = 1'000'000'000;

// The bytes and modification time of the regular file at path, as large
// as it was when it was opened. Raises FileError, naming the file, when it
// cannot be opened or read, is no regular file (a FIFO or a symbolic link
// put there since the listing included; it is never waited on), or holds
// more than kLargestSource bytes (naming that limit too).
platform::FileContent readSourceFile(const std::string& path);

}  // namespace quill::pack
