#include "platform/text_codec.h"

#include <algorithm>

#include "platform/path_rules.h"

namespace quill::platform {
namespace {

// The backslash is escaped only where it is no directory separator: a
// Windows path is full of them, and doubling each would garble every path
// the tool shows there.
constexpr bool kEscapesBackslash = kPathSeparator != '\\';

// Printable ASCII (less the backslash where that is escaped): such a byte
// is its own character in every code page the tool runs in, and is shown
// as it is.
bool isPlainPrintable(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && !(kEscapesBackslash && byte == '\\');
}

bool isControlChar(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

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

void escapeControlChars(std::string_view text, TextSink& sink, CharSet set) {
  const bool asciiTransparent = codePageIsAsciiTransparent(set);
  size_t passed = 0;  // the bytes up to here are handed to the sink
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    bool shownAsIs = false;
    bool backslash = false;
    if (asciiTransparent && byte < 0x80) {
      shownAsIs = isPlainPrintable(byte);
      backslash = kEscapesBackslash && byte == '\\';
    } else {
      // A byte that begins no character is escaped alone; the next one is
      // tried afresh.
      const DecodedChar c = decodeFirstChar(text.substr(i), set);
      if (c.valid) {
        length = c.length;
        backslash = kEscapesBackslash && c.value == U'\\';
        shownAsIs = !isControlChar(c.value) && !backslash;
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

void appendUtf8(std::string& utf8, char32_t c) {
  if (c < 0x80) {
    utf8.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    utf8.push_back(static_cast<char>(0xC0 | c >> 6));
    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    utf8.push_back(static_cast<char>(0xE0 | c >> 12));
    utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    utf8.push_back(static_cast<char>(0xF0 | c >> 18));
    utf8.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace quill::platform
