/*
 * Turns a SyncRecord into its text and back. Writing goes through appendSyncRecordLines, which
 * escapes the path and the three texts so that a tab or line feed in the content is a separator
 * and nothing else. Reading therefore cuts at line feeds, then at tabs, and unescapes last;
 * parseLine returns its complaint and parseSyncRecord raises it with the line number. Both sides
 * rely on the same field order, so a change to one needs the same change in the other.
 */
#include "sync_record/sync_record.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "common/failure.h"

namespace quill::sync {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kFieldCount = 6;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Capital letters give -1, so isDigest refuses them and unescapeOne refuses "\xAB": a byte has one
// hexadecimal spelling.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (hexValue(c) < 0) return false;
  }
  return true;
}

// A decimal number, optionally negative, with no leading zeros or sign
// other than "-": the one spelling formatSyncRecord writes.
bool parsePosition(std::string_view text, int64_t& position) {
  // The test for a leading '0' does not see past a sign, so "-0" and "-07" are caught by their
  // first two characters; "0" itself passes.
  if (text.empty() || (text.size() > 1 && text[0] == '0') || text.substr(0, 2) == "-0") return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), position);
  // from_chars reports a value beyond int64_t as an error and takes no "+"; the end check refuses
  // anything after the digits, as in "12x".
  return error == std::errc() && end == text.data() + text.size();
}

// Empty fields are kept: "a", two tabs and "b" give "a", "" and "b". An empty line gives one empty
// field, so a blank line fails the count in parseLine.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

[[noreturn]] void raiseMalformed(const std::string& recordName, std::size_t lineNumber, const char* what) {
  raiseFailure(kFileError, "Malformed sync record \"" + recordName + "\" at line " +
                               std::to_string(lineNumber) + ": " + what);
}

// One line after the header into record; what is wrong with it, or null.
const char* parseLine(std::string_view line, SyncRecord& record) {
  const std::vector<std::string_view> fields = splitFields(line);
  if (fields.size() != kFieldCount) return "not six fields separated by tabs";
  std::optional<std::string> path;
  // "\N" unescapes without error but leaves no path, so that is tested before path is
  // dereferenced. isRecordPath gets the unescaped path, where an escaped backslash or zero byte
  // shows.
  if (!unescapeRecordText(fields[0], path) || !path || !isRecordPath(*path))
    return "not a path in the directory";
  RecordEntry entry;
  if (!isDigest(fields[1])) return "not a SHA-256 digest";
  entry.sha256 = fields[1];
  if (!parsePosition(fields[2], entry.position)) return "not a position";
  if (!unescapeRecordText(fields[3], entry.modified) || !unescapeRecordText(fields[4], entry.groupPath) ||
      !unescapeRecordText(fields[5], entry.name)) {
    return "not an escaped text";
  }
  if (!record.emplace(std::move(*path), std::move(entry)).second) return "a path given twice";
  return nullptr;
}

}  // namespace

namespace {

bool needsEscape(char c) { return c == '\\' || isControl(static_cast<unsigned char>(c)); }

// The text escaped onto field; a text with nothing to escape, as most are,
// goes on in one piece.
void appendEscaped(std::string& field, std::string_view text) {
  if (std::none_of(text.begin(), text.end(), needsEscape)) {
    field += text;
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      field += "\\\\";
    } else if (c == '\t') {
      field += "\\t";
    } else if (c == '\n') {
      field += "\\n";
    } else if (c == '\r') {
      field += "\\r";
    } else if (isControl(byte)) {
      field += "\\x";
      field += kHexDigits[byte >> 4];
      field += kHexDigits[byte & 15];
    } else {
      field += c;
    }
  }
}

void appendEscaped(std::string& field, const std::optional<std::string>& text) {
  if (text) {
    appendEscaped(field, std::string_view(*text));
  } else {
    field += "\\N";
  }
}

}  // namespace

std::string escapeRecordText(const std::optional<std::string>& text) {
  std::string field;
  appendEscaped(field, text);
  return field;
}

namespace {

// The escape at field[i] (just after its backslash) onto result; the index
// of its last byte, or npos when it is no escape formatSyncRecord writes.
std::size_t unescapeOne(std::string_view field, std::size_t i, std::string& result) {
  if (i >= field.size()) return std::string_view::npos;
  switch (field[i]) {
    case '\\':
      result += '\\';
      return i;
    case 't':
      result += '\t';
      return i;
    case 'n':
      result += '\n';
      return i;
    case 'r':
      result += '\r';
      return i;
    case 'x': {
      // Here field[i] is the 'x'. A digit missing at the end counts as -1, as a bad one does, so
      // nothing past field is read. For "\x1f" high is 1 and low is 15, and 1 << 4 | 15 is 0x1f.
      const int high = i + 1 < field.size() ? hexValue(field[i + 1]) : -1;
      const int low = i + 2 < field.size() ? hexValue(field[i + 2]) : -1;
      if (high < 0 || low < 0) return std::string_view::npos;
      result += static_cast<char>(high << 4 | low);
      return i + 2;
    }
    default:
      return std::string_view::npos;
  }
}

}  // namespace

bool unescapeRecordText(std::string_view field, std::optional<std::string>& text) {
  // Only the whole field means NULL. The text "\N" is written as "\\N", three characters, and does
  // not match here.
  if (field == "\\N") {
    text.reset();
    return true;
  }
  std::string result;
  result.reserve(field.size());
  // An escape moves i to its last byte, and the loop's own step goes past it. npos has to return
  // before that step, which would wrap it to 0.
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (isControl(static_cast<unsigned char>(c))) return false;
    if (c != '\\') {
      result += c;
    } else if ((i = unescapeOne(field, i + 1, result)) == std::string_view::npos) {
      return false;
    }
  }
  text = std::move(result);
  return true;
}

bool isRecordPath(std::string_view path) {
  constexpr std::string_view kExtension = ".qef";
  if (!path.ends_with(kExtension)) return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  // Levels are compared whole: "a/../x.qef" fails at its second level, while "..x.qef" passes. A
  // leading slash, or two in a row, gives an empty level.
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view level =
        path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (level.empty() || level == "." || level == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void appendSyncRecordLines(std::string& content, SyncRecord::const_iterator first,
                           SyncRecord::const_iterator last) {
  // The longest int64_t, -9223372036854775808, takes 20 characters, so to_chars has room for every
  // position and its error needs no check.
  char position[24];
  for (; first != last; ++first) {
    const auto& [path, entry] = *first;
    appendEscaped(content, std::string_view(path));
    content += '\t';
    content += entry.sha256;
    content += '\t';
    const auto written = std::to_chars(position, position + sizeof position, entry.position);
    content.append(position, written.ptr);
    content += '\t';
    appendEscaped(content, entry.modified);
    content += '\t';
    appendEscaped(content, entry.groupPath);
    content += '\t';
    appendEscaped(content, entry.name);
    content += '\n';
  }
}

std::string formatSyncRecord(const SyncRecord& record) {
  std::string content(kRecordHeader);
  content += '\n';
  // Room for a line of usual length a file, so that the text is seldom
  // moved as it grows.
  content.reserve(content.size() + record.size() * 160);
  appendSyncRecordLines(content, record.begin(), record.end());
  return content;
}

SyncRecord parseSyncRecord(std::string_view content, const std::string& recordName) {
  SyncRecord record;
  std::size_t lineNumber = 0;
  while (!content.empty()) {
    ++lineNumber;
    const std::size_t end = content.find('\n');
    if (end == std::string_view::npos) raiseMalformed(recordName, lineNumber, "the line is not ended");
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end + 1);
    // The writer spells a carriage return inside a text as an escape, so a raw one at the end
    // belongs to the line ending. Only one is taken off.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (line != kRecordHeader) raiseMalformed(recordName, lineNumber, "not the header \"quill-sync 1\"");
      continue;
    }
    if (const char* what = parseLine(line, record)) raiseMalformed(recordName, lineNumber, what);
  }
  if (lineNumber == 0) raiseMalformed(recordName, 1, "not the header \"quill-sync 1\"");
  return record;
}

}  // namespace quill::sync
