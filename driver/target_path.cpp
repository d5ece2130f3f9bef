#include "target_path.h"

#include "func_library.h"
#include "look_alikes.h"
#include "text_codec.h"

namespace quill {
namespace {

// True when every look-alike converts to the code page and back to itself.
bool lookAlikesRoundTrip() {
  for (const LookAlike& row : kLookAlikes) {
    const std::wstring lookAlike(1, row.lookAlike);
    if (platform::toWide(platform::toNarrow(lookAlike)) != lookAlike) return false;
  }
  return true;
}

bool replaceAll(std::wstring& text, wchar_t from, wchar_t to) {
  bool replaced = false;
  for (wchar_t& c : text) {
    if (c == from) {
      c = to;
      replaced = true;
    }
  }
  return replaced;
}

// True when some level of the relative path is "..".
bool hasParentLevel(std::string_view relative) {
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool liesBelow(const std::string& path, const std::string& base) {
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
  return base == "/" || path[base.size()] == '/';
}

// Replaces the reserved characters of a wide text by their look-alikes.
void substituteReservedChars(std::wstring& text) {
  for (wchar_t& c : text) {
    for (const LookAlike& row : kLookAlikes) {
      if (c == row.reserved) {
        c = row.lookAlike;
        break;
      }
    }
  }
}

// The directory part of a composed path: up to and including its last "/".
std::string targetDirOf(const std::string& targetPath) {
  // "/" is never the trail byte of a multi-byte character in the code
  // pages this platform offers, so the cut can be made on the bytes.
  return targetPath.substr(0, targetPath.rfind('/') + 1);
}

}  // namespace

SubDirPartMaker::SubDirPartMaker() : lookAlikesRoundTrip_(lookAlikesRoundTrip()) {}

std::string SubDirPartMaker::subDirPartOf(std::string_view groupPath) const {
  if (groupPath.empty()) return std::string();
  std::wstring levels = platform::toWide(groupPath);
  replaceAll(levels, L';', L'\\');
  if (lookAlikesRoundTrip_ && !platform::holdsRawBytes(levels)) {
    // Every character converts back to the bytes it came from and decodes
    // again on its own, so converting back after each row changes nothing:
    // one pass over the wide text gives what row after row would.
    levels.push_back(L'\\');
    substituteReservedChars(levels);
    return platform::toNarrow(levels);
  }
  // Row after row, each starting from the 8-bit text the row before left:
  // a byte that forms no character can pair with the first byte of a
  // look-alike, or of the separator appended here, and so hide the next
  // reserved character from its row. A row that replaces nothing would
  // give back the bytes it started from.
  std::string part = platform::toNarrow(levels);
  part.push_back('\\');
  for (const LookAlike& row : kLookAlikes) {
    std::wstring wide = platform::toWide(part);
    if (replaceAll(wide, row.reserved, row.lookAlike)) part = platform::toNarrow(wide);
  }
  return part;
}

std::string mapBackslashes(std::string path) {
  // Without a 0x5C byte there is no backslash character either.
  if (path.find('\\') == std::string::npos) return path;
  std::wstring wide = platform::toWide(path);
  for (wchar_t& c : wide)
    if (c == L'\\') c = L'/';
  return platform::toNarrow(wide);
}

std::string normalizePath(std::string_view path, std::string_view currentDir) {
  std::string absolute;
  if (path.empty() || path.front() != '/') {
    absolute.assign(currentDir);
    absolute.push_back('/');
  }
  absolute.append(path);

  std::string normalized;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string_view level(absolute.data() + start, end - start);
    if (level == "..") {
      normalized.resize(normalized.rfind('/') == std::string::npos ? 0 : normalized.rfind('/'));
    } else if (!level.empty() && level != ".") {
      normalized.push_back('/');
      normalized.append(level);
    }
    start = end + 1;
  }
  return normalized.empty() ? "/" : normalized;
}

bool pathNameNeedsCurrentDirectory(const std::string& pathName) {
  const std::string mapped = mapBackslashes(pathName);
  return mapped.empty() || mapped.front() != '/';
}

TargetPathComposer::TargetPathComposer(std::string pathName, bool createSubDir, std::string currentDir)
    : pathName_(std::move(pathName)),
      createSubDir_(createSubDir),
      currentDir_(std::move(currentDir)),
      mappedPathName_(mapBackslashes(pathName_)),
      normalizedBase_(normalizePath(mappedPathName_, currentDir_)) {}

bool TargetPathComposer::liesInsidePathName(const std::string& path) const {
  // Below PathName, levels without ".." only go deeper, and the last one
  // (the file) is never "." or "..": such a path is inside without further
  // work. Every other path is resolved and compared, and so is every path
  // below an empty PathName, which the "/" after it makes absolute.
  if (!mappedPathName_.empty() && path.size() > mappedPathName_.size() &&
      path.compare(0, mappedPathName_.size(), mappedPathName_) == 0 && path[mappedPathName_.size()] == '/' &&
      !hasParentLevel(std::string_view(path).substr(mappedPathName_.size() + 1)))
    return true;
  return liesBelow(normalizePath(path, currentDir_), normalizedBase_);
}

TargetPath TargetPathComposer::composeTargetPath(const FuncEntry& entry) {
  const std::string_view name = entryText(entry.name);
  if (createSubDir_) {
    const std::string_view groupPath = entryText(entry.groupPath);
    if (groupPath != lastGroupPath_) {
      lastGroupPath_.assign(groupPath);
      // Kept with its separators already turned into "/", so that mapping
      // the composed path below has work only where PathName or the name
      // holds a backslash. The levels convert alone as they would within
      // the path: each begins after a whole character ("/" or "\").
      lastSubDirPart_ = mapBackslashes(subDirParts_.subDirPartOf(groupPath));
    }
  }
  const std::string& subDirPart = lastSubDirPart_;  // stays empty without "d"
  std::string path;
  path.reserve(pathName_.size() + 1 + subDirPart.size() + name.size() + 4);
  path.append(pathName_).append("/").append(subDirPart).append(name).append(".qef");
  path = mapBackslashes(std::move(path));
  TargetPath target;
  target.dir = targetDirOf(path);
  target.contained = liesInsidePathName(path);
  target.path = std::move(path);
  return target;
}

}  // namespace quill
