// quillpack's run: a tree of ".qef" files packed into one function library.
#pragma once

#include <optional>
#include <string>

#include "platform/tree_reading.h"

namespace quill::pack {

// 'YYYY-MM-DD HH:MM:SS' of the local time; nothing when it lies outside
// the years 1 to 9999.
std::optional<std::string> localTimeText(const platform::LocalTime& when);

// Writes the library at libraryFile from every ".qef" file below
// sourceDir (see listSourceFiles), one function each in byte order of the
// relative paths, and prints "Pack function: " and each file's path on
// standard output as it is added. The library replaces libraryFile only
// once it is complete. Raises FileError when the tree or a file cannot be
// read, LibraryFileError when the library cannot be written and
// ConsoleError when standard output fails; libraryFile is then left as it
// was and no temporary file remains.
void packLibrary(const std::string& libraryFile, const std::string& sourceDir);

}  // namespace quill::pack
