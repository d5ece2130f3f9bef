// What the tests expect where only the wording of the system differs: the
// line break of the tool's texts, the name a program's own module has, the
// system's words for a missing file or directory, and the path separator.
// The rules that exist on one system only have tests of their own, in the
// <name>-posix_test.cpp and <name>-win32_test.cpp files.
#pragma once

#if defined(_WIN32)
#include <winerror.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "common/system_error.h"

namespace quill::test {

#if defined(_WIN32)
inline constexpr bool kOnWindows = true;
// The system's codes for a file that does not exist in a directory that
// does, and for a path whose directory does not exist.
inline constexpr int kFileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr int kPathNotFound = ERROR_PATH_NOT_FOUND;
#else
inline constexpr bool kOnWindows = false;
inline constexpr int kFileNotFound = ENOENT;
inline constexpr int kPathNotFound = ENOENT;
#endif

// The line break of every text the tool writes.
inline constexpr std::string_view kLineBreak = kOnWindows ? "\r\n" : "\n";
// The separator the tool writes between the levels of a path.
inline constexpr char kPathSeparator = kOnWindows ? '\\' : '/';

// The module name under which the system lists a program: its file name.
inline std::string programModuleName(std::string_view program) {
  return std::string(program) + (kOnWindows ? ".exe" : "");
}

// The system's words for the two codes above.
inline std::string fileNotFoundText() { return systemErrorText(kFileNotFound); }
inline std::string pathNotFoundText() { return systemErrorText(kPathNotFound); }

// The reason given when a directory is named as the function library: on
// Windows the library's own words for anything but a file, elsewhere the
// system's for a directory.
inline std::string directoryAsLibraryText() {
  return kOnWindows ? std::string("not a regular file") : systemErrorText(EISDIR);
}

// A path written with "/" between its levels, with the system's separator
// in their place.
inline std::string systemPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return path;
}

}  // namespace quill::test
