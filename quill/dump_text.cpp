/*
 * Builds the text of one dumped function: a header line, then its source. The source is first
 * tested as a whole: if it is plain text it is copied unchanged, otherwise it goes through the
 * escaping walk that the header's quoted values also use. Both the test and the walk step through
 * the bytes with the same UTF-8 decoder, which tells them how far to move on.
 */
#include "quill/dump_text.h"

#include <cstdio>

namespace quill::cli {
namespace {

// The length of the valid UTF-8 character at the start of the bytes, 0
// when they begin none (overlong forms, surrogates and values above
// U+10FFFF included).
size_t utf8CharLength(std::string_view bytes, char32_t* value) {
  // The bytes must not be empty; both callers ask only while some are left.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || length > bytes.size()) return 0;
  // The mask keeps the lead byte's value bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
  // starts as 2, becomes 0x82 and ends as 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto trail = static_cast<unsigned char>(bytes[i]);
    if ((trail & 0xC0) != 0x80) return 0;
    c = c << 6 | (trail & 0x3F);
  }
  // Indexed by length. E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *value = c;
  return length;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Applies only to the plain text test. Once a source is escaped, a tab in it becomes \x09 and only
// line feeds stay.
bool isKeptControl(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

void appendHexByte(std::string& out, char c) {
  char hex[5];
  // Without the cast a negative char would be widened and print as FFFFFF and its byte.
  std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
  out += hex;
}

// Walks the bytes: each valid character that is no control character
// (nor one of the extra characters to escape) is copied, every other byte
// escaped; a line feed is kept when keepLineFeeds.
std::string escaped(std::string_view bytes, std::string_view alsoEscaped, bool keepLineFeeds) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    const size_t length = utf8CharLength(bytes.substr(i), &c);
    if (length == 0 || (isControl(c) && !(keepLineFeeds && c == '\n'))) {
      // Only one byte is escaped at a time. For the control character C2 85 the next round starts
      // at 85, which begins no character, so the result is \xC2\x85.
      appendHexByte(out, bytes[i]);
      ++i;
      continue;
    }
    // A backslash of the source is doubled, so its literal \x41 cannot be taken for an escaped
    // byte.
    if (length == 1 && alsoEscaped.find(static_cast<char>(c)) != std::string_view::npos) out += '\\';
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

bool isPlainText(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    const size_t length = utf8CharLength(bytes.substr(i), &c);
    if (length == 0 || (isControl(c) && !isKeptControl(c))) return false;
    i += length;
  }
  return true;
}

std::string quotedValue(std::optional<std::string_view> bytes) {
  if (!bytes) return "null";
  return "\"" + escaped(*bytes, "\"\\", false) + "\"";
}

std::string escapedSource(std::string_view bytes) { return escaped(bytes, "\\", true); }

std::string dumpEntry(long long position, std::optional<std::string_view> groupPath,
                      std::optional<std::string_view> name, std::optional<std::string_view> modified,
                      std::optional<std::string_view> storedSource) {
  const std::string_view source = storedSource.value_or(std::string_view());
  const bool plain = isPlainText(source);
  // Counts the stored bytes, not the longer escaped form. An absent source shows null here, an
  // empty one 0.
  const std::string size = storedSource ? std::to_string(source.size()) : std::string("null");
  std::string entry = "=== " + std::to_string(position) + " " + quotedValue(groupPath) + " " +
                      quotedValue(name) + " " + quotedValue(modified) + " " + size +
                      (plain ? " text\n" : " escaped\n");
  entry += plain ? std::string(source) : escapedSource(source);
  // The added line feed makes the next header start on a line of its own; the marker tells that it
  // is not part of the source.
  if (!source.empty() && source.back() != '\n') entry += "\n\\ No newline at end of source\n";
  return entry;
}

}  // namespace quill::cli
