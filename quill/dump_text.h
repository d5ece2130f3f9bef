// The text form of `quill dump`, the same bytes for the same rows on every
// system, in every locale and time zone:
//
//   === POSITION GROUP NAME MODIFIED SIZE FORM
//   SOURCE
//
// GROUP, NAME and MODIFIED are quoted (quotedValue) or null; SIZE is the
// source's length in bytes as stored (null for a NULL source); FORM is "text" or "escaped". A text
// source is written as it is; an escaped one is written line by line, its
// line feeds kept, every other byte that a text diff could choke on as
// \xHH and each backslash as \\. A source that is not empty and does not
// end in a line feed is followed by a line feed and the line
// "\ No newline at end of source".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill::cli {

// True when the bytes are valid UTF-8 without a zero byte or another
// control character than tab, line feed, form feed and carriage return
// (C0, DEL and the C1 controls count): a source written as it is.
bool isPlainText(std::string_view bytes);

// The bytes between double quotes: valid UTF-8 characters as they are,
// except " and \ (as \" and \\) and the control characters; those and
// every byte that begins no valid UTF-8 character as \xHH. Nothing gives
// null.
std::string quotedValue(std::optional<std::string_view> bytes);

// The escaped form of a source (see above), without the final marker.
std::string escapedSource(std::string_view bytes);

// The whole entry of one function as dump writes it, its lines ending in
// a line feed on every system.
std::string dumpEntry(long long position, std::optional<std::string_view> groupPath,
                      std::optional<std::string_view> name, std::optional<std::string_view> modified,
                      std::optional<std::string_view> source);

}  // namespace quill::cli
