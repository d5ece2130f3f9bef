/*
 * Holds the naming rules of both systems as plain functions on text, so that either system can be
 * judged on either one. A path is first split into levels, each level is then tested for refusal,
 * and whole paths are compared through a key. Text is decoded by the code page in force wherever
 * characters rather than bytes matter.
 */
#include "quill/system_rules.h"

#include <cstdint>
#include <cwctype>

#include "platform/text_codec.h"

namespace quill::cli {
namespace {

// Counted in bytes for Linux and in UTF-16 units for Windows: 100 characters of three bytes each
// are too long for the first and fit the second.
constexpr size_t kLongestLevel = 255;

// The level's length in UTF-16 code units, as Windows counts a name.
size_t utf16Length(std::string_view level) {
  size_t units = 0;
  // wchar_t is UTF-16 on Windows already, UTF-32 on Linux.
  for (const wchar_t c : platform::toWide(level)) units += (static_cast<uint32_t>(c) >> 16) != 0 ? 2 : 1;
  return units;
}

// Looks at the part before the first dot, without trailing spaces and in upper case: "con .qef"
// and "com1.txt" are devices, "COM0" and "COM10" are not.
bool isDeviceName(std::string_view level) {
  std::string base(level.substr(0, level.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = platform::asciiUpper(base);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool holdsRefusedCharacter(std::string_view level) {
  for (const wchar_t c : platform::toWide(level)) {
    if (c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*')
      return true;
  }
  return false;
}

// The first rule that matches gives the reason, so the order decides the message when several
// apply.
std::string windowsRefusal(std::string_view level, bool last) {
  if (utf16Length(level) > kLongestLevel) return "a name longer than 255 characters";
  if (isDeviceName(level)) return "a device name on Windows";
  if (holdsRefusedCharacter(level)) return "a character Windows refuses in names";
  if (!last && !level.empty() && (level.back() == '.' || level.back() == ' ') && level != "." &&
      level != "..")
    return "a directory name ending in a dot or a space, which Windows drops";
  return std::string();
}

}  // namespace

TargetSystem runningSystem() {
#if defined(_WIN32)
  return TargetSystem::kWindows;
#else
  return TargetSystem::kLinux;
#endif
}

const char* systemName(TargetSystem system) { return system == TargetSystem::kWindows ? "Windows" : "Linux"; }

std::vector<std::string> splitLevels(std::string_view path) {
  // Split on characters, not bytes: a trail byte with the value of "\" is
  // part of its character.
  std::vector<std::string> levels(1);
  // "A//b\c" gives "A", "", "b" and "c", and an empty path one empty level. Bytes that form no
  // valid character are copied unchanged.
  for (size_t i = 0; i < path.size();) {
    const platform::DecodedChar c = platform::decodeFirstChar(path.substr(i));
    if (c.valid && (c.value == U'/' || c.value == U'\\')) {
      levels.emplace_back();
    } else {
      levels.back().append(path.substr(i, c.length));
    }
    i += c.length;
  }
  return levels;
}

std::string levelRefusal(std::string_view level, bool last, TargetSystem system) {
  if (system == TargetSystem::kWindows) return windowsRefusal(level, last);
  if (level.size() > kLongestLevel) return "a name longer than 255 bytes";
  return std::string();
}

// On Windows "tools/a.qef" and "Tools\A.qef" both become "TOOLS\A.QEF". Letters beyond ASCII are
// upper-cased by towupper, which follows the C locale in force.
std::string pathKey(std::string_view relativePath, TargetSystem system) {
  if (system == TargetSystem::kLinux) return std::string(relativePath);
  std::wstring wide = platform::toWide(relativePath);
  for (wchar_t& c : wide) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return platform::toNarrow(wide);
}

}  // namespace quill::cli
