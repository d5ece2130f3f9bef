// The system's rules for the paths the tool composes: the separator it
// writes between levels, which characters end the directory part of a
// path, and when a path lies inside a directory. One implementation file
// per platform; paths are 8-bit text in the code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill::platform {

// What the tool writes between the levels of a path: "/" on POSIX systems,
// "\" on Windows.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// A composed path with each of its backslash characters (never the trail
// byte of a double-byte character) read as a separator: turned into "/" on
// POSIX systems, where a backslash names nothing else; unchanged on Windows.
std::string withPlatformSeparators(std::string path);

// The directory part of a composed path: up to and including its last
// separator (on Windows also its last colon), character by character.
std::string directoryPartOf(const std::string& path);

// True when the path's last character is the separator (never a trail
// byte of that value).
bool endsInSeparator(std::string_view path);

// dir, the separator and name: the separator left out where dir ends in
// one the system reads ("/"; on Windows "\" or "/") or, on Windows, in a
// colon ("C:" and a name name it in the drive's current directory). dir
// is read character by character, as above.
std::string joinPath(const std::string& dir, std::string_view name);

// A key that two relative paths ("/" between levels) share exactly when
// the file system takes them for one file: the path itself on POSIX
// systems; on Windows with every level upper-cased and its trailing dots
// and spaces dropped, as the system reads names.
std::string samePathKey(std::string_view relativePath);

// Whether a path lies inside the directory PathName names, at any depth,
// both resolved the way the system resolves paths: on POSIX systems made
// absolute against the current directory and normalised lexically
// (repeated "/" read as one, "." dropped, ".." removing the level before
// it, symbolic links not resolved); on Windows by GetFullPathNameW and
// compared without regard to case, drive letters and shares included.
class PathContainment {
 public:
  // currentDir is the directory relative paths are taken below; empty for
  // the process's own, which is then read only if a relative path needs
  // it, and raises FileError when it cannot be read. Windows resolves
  // relative paths itself and takes no currentDir.
  explicit PathContainment(std::string pathName, std::string currentDir = std::string());
  bool contains(const std::string& path) const;
  // The path as the system resolves it (as contains does), relative to
  // PathName with the system's separator between levels ("Tools/../Calc.qef"
  // below PathName is "Calc.qef"); nothing when it is not inside.
  std::optional<std::string> relativeBelow(const std::string& path) const;

 private:
  std::string pathName_;    // POSIX: with its separators as "/"
  std::string currentDir_;  // POSIX: empty unless PathName is relative
  std::string base_;        // POSIX: PathName, absolute and normalised
  std::wstring wideBase_;   // Windows: PathName resolved, ending in "\"
};

#if !defined(_WIN32)
// The absolute, lexically normalised form of a path that the POSIX
// containment test compares: repeated "/" read as one, "." dropped, ".."
// drops the level before it and stays at the root. A relative path (the
// empty one included) is taken below currentDir.
std::string normalizePath(std::string_view path, std::string_view currentDir);
#endif

}  // namespace quill::platform
