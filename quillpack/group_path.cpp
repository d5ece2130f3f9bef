#include "quillpack/group_path.h"

#include "common/look_alikes.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"

namespace quill::pack {
namespace {

wchar_t originalOf(wchar_t c) {
  if (c == static_cast<wchar_t>(platform::kPathSeparator)) return L';';
  // Each look-alike stands for exactly one character, so one pass restores
  // them all.
  for (const LookAlike& row : kLookAlikes) {
    if (row.lookAlike == c) return row.reserved;
  }
  return c;
}

}  // namespace

std::string groupPathFromDirectory(std::string_view relativeDir) {
  std::wstring wide = platform::toWide(relativeDir);
  for (wchar_t& c : wide) c = originalOf(c);
  return platform::toNarrow(wide);
}

}  // namespace quill::pack
