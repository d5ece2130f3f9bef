// From the directory of an extracted ".qef" file back to the group path
// of its function.
#pragma once

#include <string>
#include <string_view>

namespace quill::pack {

// The group path for a file in relativeDir, the directory below the
// source directory with the platform's separator between levels ("" at
// the top level, which gives ""). Every separator ("/", on Windows "\")
// becomes ";", and each full-width or typographic
// look-alike that extraction puts in place of a character reserved in file
// names becomes that character again. Works on characters of the
// environment's code page, so no byte of a double-byte character is taken
// for a separator; bytes that are no character pass through unchanged.
std::string groupPathFromDirectory(std::string_view relativeDir);

}  // namespace quill::pack
