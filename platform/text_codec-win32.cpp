/*
 * Converts text between the Windows code pages, UTF-16 and UTF-8 through the Win32 conversion
 * calls. selectCodePage stores the numbers of the active code pages, which decodeFirstChar needs
 * to tell UTF-8 from a double-byte page; the whole-text conversions go by CP_ACP or CP_UTF8
 * instead. toUtf8 and decodeFirstChar reject bytes that form no character, while toWide and
 * wideOfUtf8 convert without that check.
 */
#include <windows.h>

#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// The system's ANSI code page and the console's OEM code page, fixed at
// start.
UINT codePage = CP_ACP;
UINT reportCodePage = CP_OEMCP;

// The length of the character that a UTF-8 lead byte begins, 1 for a byte
// that begins none (the check of the whole sequence follows).
size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // F5 to FF also get here and give 1, as no character begins with them. C0 and C1, which could
  // only begin overlong forms, fall through to the last line.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

void selectCodePage() {
  codePage = ::GetACP();
  reportCodePage = ::GetOEMCP();
}

bool codePageIsAsciiTransparent(CharSet) noexcept {
  // Every ANSI and OEM code page of Windows keeps the bytes below 0x80 as
  // ASCII.
  return true;
}

namespace {

// The first call only measures and the second fills. An empty text returns early because the
// system call fails on a length of 0; a conversion that fails gives an empty string.
std::wstring wideOf(UINT from, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
  if (length > 0) ::MultiByteToWideChar(from, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string narrowOf(UINT to, std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(to, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) ::WideCharToMultiByte(to, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring toWide(std::string_view text) { return wideOf(CP_ACP, text); }
std::string toNarrow(std::wstring_view text) { return narrowOf(CP_ACP, text); }
std::wstring wideOfUtf8(std::string_view text) { return wideOf(CP_UTF8, text); }
std::string utf8Of(std::wstring_view text) { return narrowOf(CP_UTF8, text); }

// The text must not be empty, as its first byte is read at once. A cut or invalid character gives
// length 1 and false, so a caller can step over one byte and go on.
DecodedChar decodeFirstChar(std::string_view text, CharSet set) noexcept {
  const unsigned char lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return {1, true, lead};
  const UINT active = set == CharSet::kReport ? reportCodePage : codePage;
  size_t length = 1;
  if (active == CP_UTF8) {
    length = utf8Length(lead);
  } else if (::IsDBCSLeadByteEx(active, lead)) {
    length = 2;
  }
  if (length > text.size()) return {1, false, 0};
  wchar_t wide[2] = {};
  const int made =
      ::MultiByteToWideChar(active, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(length), wide, 2);
  if (made <= 0) return {1, false, 0};
  char32_t value = wide[0];
  // Beyond U+FFFF a character comes as two halves: F0 9F 98 80 gives D83D DE00, and 0x10000 +
  // (0x3D << 10) + 0x200 is 0x1F600.
  if (made == 2 && wide[0] >= 0xD800 && wide[0] < 0xDC00) {
    value = 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
            (static_cast<char32_t>(wide[1]) - 0xDC00);
  }
  return {length, true, value};
}

std::optional<std::string> toUtf8(std::string_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  // With MB_ERR_INVALID_CHARS, invalid bytes make the call give 0; an empty text would give 0 too
  // and was answered above.
  if (length == 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  const int utf8Length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(utf8Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
  return utf8;
}

}  // namespace quill::platform
