// The characters that file systems reserve in names, and the look-alikes
// that stand for them in the directories made from group paths, in the
// order in which they are substituted. quillsep puts the look-alikes in;
// quillpack turns them back. Every one is a single UTF-16 code unit.
#pragma once

namespace quill {

struct LookAlike {
  wchar_t reserved;
  wchar_t lookAlike;
};

inline constexpr LookAlike kLookAlikes[] = {
    {L'/', 0xFF0F},  // FULLWIDTH SOLIDUS
    {L'|', 0xFF5C},  // FULLWIDTH VERTICAL LINE
    {L'>', 0x3009},  // RIGHT ANGLE BRACKET
    {L'<', 0x3008},  // LEFT ANGLE BRACKET
    {L':', 0xFF1A},  // FULLWIDTH COLON
    {L'+', 0xFF0B},  // FULLWIDTH PLUS SIGN
    {L'*', 0xFF0A},  // FULLWIDTH ASTERISK
    {L'?', 0xFF1F},  // FULLWIDTH QUESTION MARK
    {L'"', 0x201C},  // LEFT DOUBLE QUOTATION MARK
    {L'=', 0xFF1D},  // FULLWIDTH EQUALS SIGN
    {L',', 0xFF0C},  // FULLWIDTH COMMA
};

}  // namespace quill
