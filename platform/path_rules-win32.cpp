#include <windows.h>

#include "common/failure.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// The absolute form the system resolves a path to: "." and ".." applied,
// "/" read as "\", the drive or share of the current directory supplied;
// repeated separators are read as one. Empty for a path it cannot resolve.
std::wstring fullPath(const std::string& path) {
  const std::wstring wide = toWide(path.empty() ? std::string(".") : path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::wstring();
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  // Keep the two backslashes that begin a share name.
  std::wstring collapsed;
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == L'\\' && i > 1 && full[i - 1] == L'\\') continue;
    collapsed.push_back(full[i]);
  }
  return collapsed;
}

bool equalIgnoringCase(const wchar_t* a, const wchar_t* b, size_t length) {
  return ::CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string withPlatformSeparators(std::string path) { return path; }

namespace {

// Where the directory part of a path ends, and its last character (0 for
// none, or a byte that forms none), read character by character, so that
// a trail byte with the value of "\\" or ":" is never taken for one.
struct PathEnd {
  size_t directoryCut = 0;
  char32_t last = 0;
};

PathEnd pathEnd(std::string_view path) {
  PathEnd end;
  for (size_t i = 0; i < path.size();) {
    const DecodedChar c = decodeFirstChar(path.substr(i));
    i += c.length;
    end.last = c.valid ? c.value : 0;
    if (end.last == U'\\' || end.last == U':') end.directoryCut = i;
  }
  return end;
}

}  // namespace

std::string directoryPartOf(const std::string& path) { return path.substr(0, pathEnd(path).directoryCut); }

bool endsInSeparator(std::string_view path) { return pathEnd(path).last == U'\\'; }

std::string joinPath(const std::string& dir, std::string_view name) {
  // The system reads "/" as a separator too; and a drive ("C:") joined to
  // a name directly names it in the drive's current directory, as a user
  // who gives "C:" means.
  const char32_t last = pathEnd(dir).last;
  std::string path = dir;
  if (last != U'\\' && last != U'/' && last != U':') path.push_back('\\');
  return path.append(name);
}

PathContainment::PathContainment(std::string pathName, std::string) : wideBase_(fullPath(pathName)) {
  // A root ("C:\", "\\server\share\") ends in its separator already.
  if (!wideBase_.empty() && wideBase_.back() != L'\\') wideBase_.push_back(L'\\');
}

bool PathContainment::contains(const std::string& path) const {
  if (wideBase_.empty()) return false;
  const std::wstring full = fullPath(path);
  // The file system compares names without regard to case.
  return full.size() > wideBase_.size() && equalIgnoringCase(full.data(), wideBase_.data(), wideBase_.size());
}

std::optional<std::string> PathContainment::relativeBelow(const std::string& path) const {
  if (!contains(path)) return std::nullopt;
  return toNarrow(fullPath(path).substr(wideBase_.size()));
}

std::string samePathKey(std::string_view relativePath) {
  std::wstring wide = toWide(relativePath);
  std::wstring key;
  key.reserve(wide.size());
  for (std::size_t start = 0; start <= wide.size();) {
    std::size_t end = wide.find(L'/', start);
    if (end == std::wstring::npos) end = wide.size();
    std::size_t last = end;
    while (last > start && (wide[last - 1] == L'.' || wide[last - 1] == L' ')) --last;
    if (start > 0) key.push_back(L'/');
    key.append(wide, start, last - start);
    start = end + 1;
  }
  if (!key.empty()) ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return toNarrow(key);
}

}  // namespace quill::platform
