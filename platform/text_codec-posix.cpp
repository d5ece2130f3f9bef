#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "text_codec.h"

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

std::string codePageName() { return nl_langinfo(CODESET); }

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

bool holdsRawBytes(std::wstring_view text) {
  for (const wchar_t c : text)
    if (isRawByteChar(c)) return true;
  return false;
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

namespace {

// Printable ASCII other than the backslash: such a byte is its own
// character in every code page the tool runs in, and is shown as it is.
bool isPlainPrintable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '\\'; }

bool isControlChar(wchar_t c) { return (c >= 0 && c < 0x20) || (c >= 0x7F && c <= 0x9F); }

void appendOctalBytes(std::string_view bytes, TextSink& sink) {
  for (const char byte : bytes) {
    const unsigned value = static_cast<unsigned char>(byte);
    const char escape[4] = {'\\', static_cast<char>('0' + (value >> 6)),
                            static_cast<char>('0' + ((value >> 3) & 7)),
                            static_cast<char>('0' + (value & 7))};
    sink.append(std::string_view(escape, sizeof escape));
  }
}

}  // namespace

std::string escapeControlChars(std::string_view text) {
  // The common case, plain printable ASCII, needs no decoding.
  const auto plain = [](char byte) { return isPlainPrintable(static_cast<unsigned char>(byte)); };
  if (std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  StringSink sink;
  sink.text.reserve(text.size() + 16);
  escapeControlChars(text, sink);
  return std::move(sink.text);
}

void escapeControlChars(std::string_view text, TextSink& sink) {
  std::mbstate_t state{};
  size_t passed = 0;  // the bytes up to here are handed to the sink
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    bool shownAsIs = false;
    bool backslash = false;
    if (asciiTransparent && byte < 0x80) {
      shownAsIs = isPlainPrintable(byte);
      backslash = byte == '\\';
    } else {
      wchar_t c = 0;
      const size_t used = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
      if (used == 0) {
        state = {};  // a zero byte: a control character of one byte
      } else if (used > text.size() - i) {
        state = {};  // the byte begins no character; the next one is tried afresh
      } else {
        length = used;
        shownAsIs = !isControlChar(c) && c != L'\\';
        backslash = c == L'\\';
      }
    }
    if (!shownAsIs) {
      if (i > passed) sink.append(text.substr(passed, i - passed));
      if (backslash) {
        sink.append("\\\\");
      } else {
        appendOctalBytes(text.substr(i, length), sink);
      }
      passed = i + length;
    }
    i += length;
  }
  if (text.size() > passed) sink.append(text.substr(passed));
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace quill::platform
