#include "composition/target_path.h"

#include "common/look_alikes.h"
#include "funclib/func_library.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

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

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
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

}  // namespace

SubDirPartMaker::SubDirPartMaker() : lookAlikesRoundTrip_(lookAlikesRoundTrip()) {}

std::string SubDirPartMaker::subDirPartOf(std::string_view groupPath) const {
  if (groupPath.empty()) return std::string();
  std::wstring levels = platform::toWide(groupPath);
  std::string part;
  if (lookAlikesRoundTrip_ && isAscii(groupPath)) {
    // Every character is an ASCII one or a look-alike that converts back to
    // a whole character of its own, so converting back after each row
    // changes nothing: one pass over the wide text gives what row after
    // row would.
    substituteReservedChars(levels);
    part = platform::toNarrow(levels);
  } else {
    // Row after row, each starting from the 8-bit text the row before
    // left: a byte that forms no character can pair with the first byte of
    // a look-alike and so hide the next reserved character from its row. A
    // row that replaces nothing would give back the bytes it started from.
    part = platform::toNarrow(levels);
    for (const LookAlike& row : kLookAlikes) {
      std::wstring wide = platform::toWide(part);
      if (replaceAll(wide, row.reserved, row.lookAlike)) part = platform::toNarrow(wide);
    }
  }
  // The separators are the composition's own structure, written as the
  // system's separator byte, after the last conversion: converted, they
  // would be text where the code page gives that byte another character
  // (0x5C is the yen sign in Shift_JIS). ";" is never the trail byte of a
  // double-byte character, nor is "/".
  for (char& c : part)
    if (c == ';') c = platform::kPathSeparator;
  part.push_back(platform::kPathSeparator);
  return part;
}

TargetPathComposer::TargetPathComposer(std::string pathName, bool createSubDir, std::string currentDir)
    : pathName_(std::move(pathName)),
      createSubDir_(createSubDir),
      containment_(pathName_, std::move(currentDir)) {}

TargetPath TargetPathComposer::composeTargetPath(const FuncEntry& entry) {
  const std::string_view name = entryText(entry.name);
  if (createSubDir_) {
    const std::string_view groupPath = entryText(entry.groupPath);
    if (groupPath != lastGroupPath_) {
      lastGroupPath_.assign(groupPath);
      // Kept with its separators already as the system writes them, so that
      // the composed path below has work only where PathName or the name
      // holds a backslash. The levels convert alone as they would within
      // the path: each begins after a whole character (a separator).
      lastSubDirPart_ = platform::withPlatformSeparators(subDirParts_.subDirPartOf(groupPath));
    }
  }
  const std::string& subDirPart = lastSubDirPart_;  // stays empty without "d"
  std::string path;
  path.reserve(pathName_.size() + 1 + subDirPart.size() + name.size() + 4);
  path.append(pathName_).append(1, platform::kPathSeparator).append(subDirPart).append(name).append(".qef");
  path = platform::withPlatformSeparators(std::move(path));
  TargetPath target;
  target.dir = platform::directoryPartOf(path);
  target.contained = containment_.contains(path);
  target.path = std::move(path);
  return target;
}

}  // namespace quill
