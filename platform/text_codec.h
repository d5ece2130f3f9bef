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

// Upper-cases the ASCII letters a to z; every other byte stays.
std::string asciiUpper(std::string_view text);
// Lower-cases the ASCII letters A to Z; every other byte stays.
std::string asciiLower(std::string_view text);

}  // namespace quill::platform
