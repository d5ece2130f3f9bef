// The record that `quill sync` keeps in the directory it fills: for every
// ".qef" file it put or found in place, the digest of the bytes it left
// there and the function that the file holds (position, name, group path
// and time stamp exactly as the library stores them). With it, sync tells
// a file the user edited from one the library changed, and quillpack gives
// every unedited file back its row exactly.
//
// The file is text, one line per file after a header line, sorted by the
// bytes of the path, each line
//   path TAB sha256 TAB position TAB modified TAB group path TAB name
// ended by "\n". The texts are escaped (escapeRecordText): no field holds a
// tab, a line break or any other control byte. The same record always
// gives the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quill::sync {

// The record's name inside the directory.
inline constexpr std::string_view kRecordFileName = ".quill-sync";

// The record's first line; a record of another version is refused.
inline constexpr std::string_view kRecordHeader = "quill-sync 1";

struct RecordEntry {
  std::string sha256;  // 64 lower-case hexadecimal digits
  int64_t position = 0;
  // The library's values; nothing for a NULL value.
  std::optional<std::string> name;
  std::optional<std::string> groupPath;
  std::optional<std::string> modified;

  bool operator==(const RecordEntry&) const = default;
};

// Keyed by the path relative to the directory, "/" between its levels on
// every system; ordered by the path's bytes.
using SyncRecord = std::map<std::string, RecordEntry>;

// A text as it stands in a field: "\\" for a backslash, "\t", "\n", "\r"
// for those bytes, "\xHH" (two lower-case hexadecimal digits) for every
// other byte below 0x20 and for 0x7F, every other byte as it is; nothing
// (NULL) is "\N", which no text gives.
std::string escapeRecordText(const std::optional<std::string>& text);

// The inverse. Gives false when field is no escaped text: a lone or
// unknown escape, or a control byte in it.
bool unescapeRecordText(std::string_view field, std::optional<std::string>& text);

// True for a path a record may hold: levels separated by "/", none of
// them empty, "." or "..", no backslash or zero byte anywhere, and a last
// level that ends in ".qef" (or is just that, the file of a function
// without a name). Such a path cannot lead out of the directory, however
// the record came to hold it.
bool isRecordPath(std::string_view path);

// The record's whole content.
std::string formatSyncRecord(const SyncRecord& record);

// The lines of the entries [first, last) onto content, as formatSyncRecord
// writes them after the header line (kRecordHeader and "\n"): a record
// can be written in parts.
void appendSyncRecordLines(std::string& content, SyncRecord::const_iterator first,
                           SyncRecord::const_iterator last);

// Reads a record's content; lines may end in "\r\n" too (a checkout that
// converted them). Raises FileError with a message naming recordName and
// the line number when the header is not kRecordHeader, a line is
// malformed or not ended, a path is no record path, or a path is given
// twice: a record that was edited by hand or merged badly is never
// guessed at.
SyncRecord parseSyncRecord(std::string_view content, const std::string& recordName);

}  // namespace quill::sync
