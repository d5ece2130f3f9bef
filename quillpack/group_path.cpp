#include "group_path.h"

#include "text_codec.h"

namespace quill::pack {
namespace {

// The look-alikes of the characters that a file system reserves in names.
// Each look-alike stands for exactly one character, so one pass restores
// them all.
struct LookAlike {
  wchar_t lookAlike;
  wchar_t original;
};

constexpr LookAlike kLookAlikes[] = {
    {0xFF0F, L'/'}, {0xFF5C, L'|'}, {0x3009, L'>'}, {0x3008, L'<'}, {0xFF1A, L':'}, {0xFF0B, L'+'},
    {0xFF0A, L'*'}, {0xFF1F, L'?'}, {0x201C, L'"'}, {0xFF1D, L'='}, {0xFF0C, L','},
};

wchar_t originalOf(wchar_t c) {
  if (c == L'/') return L';';
  for (const LookAlike& row : kLookAlikes) {
    if (row.lookAlike == c) return row.original;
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
