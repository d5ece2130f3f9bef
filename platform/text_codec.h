// Conversions between 8-bit text in the code page and wide text, and the
// text helpers that depend on the code page. One implementation file per
// platform, text_codec.cpp for what does not depend on it.
//
// POSIX systems: the code page is the LC_CTYPE character set (UTF-8 in the
// C locale). The conversions never fail and lose no byte: a byte that does
// not begin a valid character becomes U+DC00 + byte (U+DC80 to U+DCFF for
// the bytes above 127) on the way to wide text and the same byte again on
// the way back; a character that the code page cannot represent becomes
// "?". Windows: the ANSI code page, converted with no flags and no default
// character of the tool's own, so the system's standard fallback applies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill::platform {

// Fixes the code page: on POSIX systems the character set of the
// environment's LC_CTYPE, UTF-8 instead of plain ASCII (the "C" or "POSIX"
// locale); on Windows the ANSI code page. Call once at start, before any
// conversion.
void selectCodePage();

std::wstring toWide(std::string_view text);
std::string toNarrow(std::wstring_view text);

#if defined(_WIN32)
// The same between UTF-8 and the system's UTF-16, for names that SQLite's
// Windows file layer takes and gives in UTF-8, converted with no flags, as
// the system converts (a sequence that is no character becomes U+FFFD).
std::wstring wideOfUtf8(std::string_view text);
std::string utf8Of(std::wstring_view text);
#endif

// The character set a text is in: the code page of the tool's texts, or
// the one the console shows the last-resort report and other lines of
// standard error in (std_streams.h, toReportCodePage): the OEM code page on
// Windows, the code page itself elsewhere.
enum class CharSet { kCodePage, kReport };

// The text converted from the code page to UTF-8; nothing when some of
// its bytes form no character of the code page (POSIX systems: the bytes
// that toWide keeps as U+DC00 + byte; Windows: what MultiByteToWideChar
// refuses with MB_ERR_INVALID_CHARS).
std::optional<std::string> toUtf8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void appendUtf8(std::string& utf8, char32_t c);

// True when every byte below 0x80 is the ASCII character of that value and
// never begins a longer one, as in every code page but stateful ones.
bool codePageIsAsciiTransparent(CharSet set = CharSet::kCodePage) noexcept;

// The first character of a non-empty text: its length in bytes, and its
// value when its bytes form a character of the code page (valid false and
// length 1 for a byte that begins none), read in the given character set.
// Allocates nothing.
struct DecodedChar {
  std::size_t length;
  bool valid;
  char32_t value;
};
DecodedChar decodeFirstChar(std::string_view text, CharSet set = CharSet::kCodePage) noexcept;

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
// CSI (U+009B) as \302\233, a stray 0xFF as \377. Where "/" separates
// directories, a backslash is shown as \\, so that the form stays
// unambiguous; where the backslash is the separator (Windows), every path
// holds it and it is shown as it is. Every other character keeps its
// bytes, also one whose trail byte has the value of a backslash.
std::string escapeControlChars(std::string_view text);
// The same, handed to the sink in pieces, with the text read in the given
// character set: a text already converted for standard error is escaped
// in the terms of the set it was converted to, so that no conversion
// after the escape can turn a shown character into a control one.
// Allocates nothing itself, so it serves where memory has run out and in a
// signal handler.
void escapeControlChars(std::string_view text, TextSink& sink, CharSet set = CharSet::kCodePage);

// Upper-cases the ASCII letters a to z; every other byte stays.
std::string asciiUpper(std::string_view text);
// Lower-cases the ASCII letters A to Z; every other byte stays.
std::string asciiLower(std::string_view text);

}  // namespace quill::platform
