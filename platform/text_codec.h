// Conversions between 8-bit text in the environment's code page and wide
// text. They never fail and lose no byte: a byte that does not begin a
// valid character becomes U+DC00 + byte (U+DC80 to U+DCFF for the bytes
// above 127) on the way to wide text and the same byte again on the way
// back; a character that the code page cannot represent becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace quill::platform {

// Takes the character set from the environment's LC_CTYPE; when that is
// plain ASCII (the "C" or "POSIX" locale) UTF-8 is used instead. Call once
// at start, before any conversion.
void selectCodePage();

// The name of the character set in use, e.g. "UTF-8" or "GBK".
std::string codePageName();

std::wstring toWide(std::string_view text);
std::string toNarrow(std::wstring_view text);

// True when the wide text holds a stand-in for a byte that formed no
// character.
bool holdsRawBytes(std::wstring_view text);

// Receives a text in consecutive pieces.
class TextSink {
 public:
  virtual void append(std::string_view piece) = 0;

 protected:
  ~TextSink() = default;
};

// A sink that collects the pieces in a string.
class StringSink final : public TextSink {
 public:
  void append(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// The text in a form that a terminal shows without acting on it. It is
// read character by character in the code page; a control character
// (U+0000 to U+001F, U+007F, U+0080 to U+009F) and a byte that forms no
// character (an invalid or cut sequence) are shown byte by byte as a
// backslash and three octal digits: ESC as \033, CR as \015, the UTF-8
// CSI (U+009B) as \302\233, a stray 0xFF as \377. A backslash is shown as
// \\, so that the form stays unambiguous. Every other character keeps its
// bytes, also one whose trail byte has the value of a backslash.
std::string escapeControlChars(std::string_view text);
// The same, handed to the sink in pieces. Allocates nothing itself, so it
// serves where memory has run out and in a signal handler.
void escapeControlChars(std::string_view text, TextSink& sink);

// Upper-cases the ASCII letters a to z; every other byte stays.
std::string asciiUpper(std::string_view text);
// Lower-cases the ASCII letters A to Z; every other byte stays.
std::string asciiLower(std::string_view text);

}  // namespace quill::platform
