// What Linux and Windows make of the levels of a path that quillsep
// composes: where the levels part, which names a system refuses, and when
// two paths name one file there. Written for both systems alike, so that
// quill can judge a library by either system's rules on either system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::cli {

enum class TargetSystem { kLinux, kWindows };

TargetSystem runningSystem();
const char* systemName(TargetSystem system);  // "Linux", "Windows"

// The levels of a path in the code page, split at the characters that
// separate directories on that system: "/" and "\" on both (on Linux
// quillsep makes each backslash a "/", on Windows the system reads "/"
// as "\"). Empty levels are kept.
std::vector<std::string> splitLevels(std::string_view path);

// Why the system refuses a level as the name of a directory (a level
// before the last) or of the ".qef" file (the last): empty when it does
// not. Linux: longer than 255 bytes. Windows: longer than 255 UTF-16 code
// units; a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// with or without an extension); a character it refuses in names
// (<>:"|?* and the control characters); a directory name ending in a dot
// or a space, which Windows drops.
std::string levelRefusal(std::string_view level, bool last, TargetSystem system);

// A key under which two relative paths that name one file on the system
// are equal: the path itself on Linux; on Windows the path upper-cased,
// since the file system compares names without regard to case.
std::string pathKey(std::string_view relativePath, TargetSystem system);

}  // namespace quill::cli
