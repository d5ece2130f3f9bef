#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "common/failure.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

namespace quill::platform {
namespace {

std::string readCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) raiseFailure(kFileError, describeSystemError("read", ".", errno));
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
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

bool isRelative(std::string_view path) { return path.empty() || path.front() != '/'; }

}  // namespace

std::string withPlatformSeparators(std::string path) {
  // Without a 0x5C byte there is no backslash character either.
  if (path.find('\\') == std::string::npos) return path;
  std::wstring wide = toWide(path);
  for (wchar_t& c : wide)
    if (c == L'\\') c = L'/';
  return toNarrow(wide);
}

std::string directoryPartOf(const std::string& path) {
  // "/" is never the trail byte of a multi-byte character in the code
  // pages this platform offers, so the cut can be made on the bytes.
  return path.substr(0, path.rfind('/') + 1);
}

bool endsInSeparator(std::string_view path) { return !path.empty() && path.back() == '/'; }

std::string joinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!endsInSeparator(dir)) path.push_back('/');
  return path.append(name);
}

std::string normalizePath(std::string_view path, std::string_view currentDir) {
  std::string absolute;
  if (isRelative(path)) {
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

PathContainment::PathContainment(std::string pathName, std::string currentDir)
    : pathName_(withPlatformSeparators(std::move(pathName))) {
  // Every path composed below PathName begins with it, so only a relative
  // PathName (the empty one included) needs the current directory.
  if (isRelative(pathName_))
    currentDir_ = currentDir.empty() ? readCurrentDirectory() : std::move(currentDir);
  base_ = normalizePath(pathName_, currentDir_);
}

bool PathContainment::contains(const std::string& path) const {
  // Below PathName, levels without ".." only go deeper, and the last one
  // (the file) is never "." or "..": such a path is inside without further
  // work. Every other path is resolved and compared, and so is every path
  // below an empty PathName, which the "/" after it makes absolute.
  if (!pathName_.empty() && path.size() > pathName_.size() &&
      path.compare(0, pathName_.size(), pathName_) == 0 && path[pathName_.size()] == '/' &&
      !hasParentLevel(std::string_view(path).substr(pathName_.size() + 1)))
    return true;
  return liesBelow(normalizePath(path, currentDir_), base_);
}

std::optional<std::string> PathContainment::relativeBelow(const std::string& path) const {
  const std::string normalized = normalizePath(withPlatformSeparators(path), currentDir_);
  if (!liesBelow(normalized, base_)) return std::nullopt;
  return normalized.substr(base_ == "/" ? 1 : base_.size() + 1);
}

std::string samePathKey(std::string_view relativePath) { return std::string(relativePath); }

}  // namespace quill::platform
