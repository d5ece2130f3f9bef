#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// A byte that is no character stands as U+DC00 + byte, a lone low surrogate
// that no code page decodes to (0x80 to 0xFF give U+DC80 to U+DCFF).
constexpr wchar_t kRawByteBase = 0xDC00;

bool isRawByteChar(wchar_t c) { return c >= 0xDC00 && c <= 0xDCFF; }

// True when every byte below 0x80 is the character of the same value, both
// ways, and the code page keeps no shift state: such a byte at a character
// boundary then needs no conversion call (it can still be the trail byte of
// a double-byte character, but never begins one).
bool asciiTransparent = false;

bool checkAsciiTransparent() {
  if (std::mblen(nullptr, 0) != 0) return false;  // a stateful code page
  for (int byte = 1; byte < 0x80; ++byte) {
    const char c = static_cast<char>(byte);
    std::mbstate_t state{};
    wchar_t wide = 0;
    if (std::mbrtowc(&wide, &c, 1, &state) != 1 || wide != static_cast<wchar_t>(byte)) return false;
    char back[MB_LEN_MAX];
    state = {};
    if (std::wcrtomb(back, wide, &state) != 1 || back[0] != c) return false;
  }
  return true;
}

bool isPlainAscii(const char* codeset) {
  return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
         std::strcmp(codeset, "US-ASCII") == 0;
}

}  // namespace

void selectCodePage() {
  std::setlocale(LC_CTYPE, "");
  if (isPlainAscii(nl_langinfo(CODESET))) std::setlocale(LC_CTYPE, "C.UTF-8");
  asciiTransparent = checkAsciiTransparent();
}

std::wstring toWide(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::mbstate_t state{};
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (asciiTransparent && byte < 0x80) {
      wide.push_back(static_cast<wchar_t>(byte));
      i += 1;
      continue;
    }
    wchar_t c = 0;
    const size_t used = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
    // A character must decode from a whole sequence and must not itself be
    // one of the raw-byte stand-ins, or the way back would not give the
    // same bytes.
    if (used == 0 || used > text.size() - i || isRawByteChar(c)) {
      if (used == 0) {  // an embedded zero byte
        wide.push_back(L'\0');
        i += 1;
        state = {};
        continue;
      }
      wide.push_back(static_cast<wchar_t>(kRawByteBase + static_cast<unsigned char>(text[i])));
      i += 1;
      state = {};
      continue;
    }
    wide.push_back(c);
    i += used;
  }
  return wide;
}

std::string toNarrow(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  for (const wchar_t c : text) {
    if (asciiTransparent && c >= 0 && c < 0x80) {
      narrow.push_back(static_cast<char>(c));
      continue;
    }
    if (isRawByteChar(c)) {
      narrow.push_back(static_cast<char>(c - kRawByteBase));
      continue;
    }
    if (c == L'\0') {
      narrow.push_back('\0');
      continue;
    }
    const size_t made = std::wcrtomb(buffer, c, &state);
    if (made == static_cast<size_t>(-1)) {
      narrow.push_back('?');
      state = {};
      continue;
    }
    narrow.append(buffer, made);
  }
  return narrow;
}

// Standard error shows the code page itself here: both sets are one.
bool codePageIsAsciiTransparent(CharSet) noexcept { return asciiTransparent; }

DecodedChar decodeFirstChar(std::string_view text, CharSet) noexcept {
  // A fresh state for every character: the code pages the tool runs in
  // keep none between characters.
  std::mbstate_t state{};
  wchar_t c = 0;
  const size_t used = std::mbrtowc(&c, text.data(), text.size(), &state);
  if (used == 0) return {1, true, 0};            // a zero byte
  if (used > text.size()) return {1, false, 0};  // begins no character
  return {used, true, static_cast<char32_t>(c)};
}

std::optional<std::string> toUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const wchar_t c : toWide(text)) {
    // Only a byte that forms no character becomes one of these: mbrtowc
    // never gives a surrogate.
    if (c >= 0xDC00 && c <= 0xDCFF) return std::nullopt;
    appendUtf8(utf8, static_cast<char32_t>(c));
  }
  return utf8;
}

}  // namespace quill::platform
