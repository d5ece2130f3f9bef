// The ".qef" files of a source tree and their contents.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace quill::pack {

struct SourceFile {
  std::string relativePath;  // below the source directory, "/" between levels
  std::string relativeDir;   // its directory part without the final "/", "" at the top
  std::string name;          // the file name without ".qef"
};

// dir and relativePath joined by one "/"; a dir that already ends in "/"
// gets no second one.
std::string joinPath(const std::string& dir, const std::string& relativePath);

// Every regular file whose name ends in ".qef" at any depth below
// sourceDir, in byte order of relativePath. Symbolic links below sourceDir
// are passed over, whether they point to files or to directories;
// sourceDir itself may be one. Raises FileError when sourceDir or a
// directory below it cannot be read.
std::vector<SourceFile> listSourceFiles(const std::string& sourceDir);

struct SourceContent {
  std::string bytes;
  std::time_t modified = 0;  // the file's modification time
};

// The bytes and modification time of the regular file at path. Raises
// FileError when it cannot be opened or read, or is no regular file (a
// symbolic link put there since the listing included).
SourceContent readSourceFile(const std::string& path);

}  // namespace quill::pack
