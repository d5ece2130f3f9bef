/*
 * Writes one file's diff in git's format: the header lines, then either the binary notice or the
 * hunks. A missing side is treated as empty text for the hunks, so an added or deleted file
 * appears as all its lines added or removed.
 */
#include "quill/patch_text.h"

#include <cstdio>

#include "quill/unified_diff.h"

namespace quill::cli {
namespace {

bool needsQuotes(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 80 up do not call for quotes, so a UTF-8 path stays readable.
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') return true;
  }
  return false;
}

bool isBinary(std::optional<std::string_view> side) {
  return side && side->find('\0') != std::string_view::npos;
}

}  // namespace

std::string gitQuotedPath(std::string_view path) {
  if (!needsQuotes(path)) return std::string(path);
  std::string quoted(1, '"');
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          // Room for the backslash, three octal digits and the closing zero: the byte 1B becomes
          // \033.
          char octal[5];
          std::snprintf(octal, sizeof octal, "\\%03o", byte);
          quoted += octal;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string fileDiff(std::string_view path, std::optional<std::string_view> library,
                     std::optional<std::string_view> tree) {
  // The prefix is added before quoting, so that it lands inside the quotes: a path x"y gives
  // "a/x\"y".
  const std::string a = gitQuotedPath("a/" + std::string(path));
  const std::string b = gitQuotedPath("b/" + std::string(path));
  std::string out = "diff --git " + a + " " + b + "\n";
  if (!library) out += "new file mode 100644\n";
  if (!tree) out += "deleted file mode 100644\n";
  const std::string from = library ? a : "/dev/null";
  const std::string to = tree ? b : "/dev/null";
  // One side with a zero byte is enough; the header lines written so far are kept.
  if (isBinary(library) || isBinary(tree)) return out + "Binary files " + from + " and " + to + " differ\n";
  const std::string hunks = unifiedHunks(library.value_or(""), tree.value_or(""));
  // git writes no header lines for a file made or removed empty.
  if (hunks.empty()) return out;
  return out + "--- " + from + "\n+++ " + to + "\n" + hunks;
}

}  // namespace quill::cli
