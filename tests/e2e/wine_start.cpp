/*
 * Separates the loader's trace from the program's own output in one captured standard error text.
 * splitLoaderTrace moves through it once: findTraceLine gives the start of the next trace line,
 * the bytes before it are kept, and the search resumes behind that line's end. The line itself is
 * checked for the program's file name and then dropped.
 */
#include "tests/e2e/wine_start.h"

#include <algorithm>
#include <cctype>

namespace quill::e2e {
namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// The position of the next trace line at or after `from`: the thread in
// four hex digits (wine's "%04x"), then the class and the channel.
size_t findTraceLine(std::string_view err, size_t from) {
  for (size_t at = err.find(":loaddll:", from); at != std::string_view::npos;
       at = err.find(":loaddll:", at + 1)) {
    const size_t classEnd = at;
    const size_t threadEnd = err.rfind(':', classEnd - 1);
    // The thread's digits must lie at or after `from`, so a match cannot reach back into a line
    // already taken off.
    if (threadEnd == std::string_view::npos || threadEnd < from + 4 || threadEnd + 1 >= classEnd) continue;
    const std::string_view kind = err.substr(threadEnd + 1, classEnd - threadEnd - 1);
    if (kind != "trace" && kind != "warn" && kind != "err" && kind != "fixme") continue;
    // Exactly four digits belong to the trace: in "at 00AB0024:trace:loaddll:" the "00AB" stays
    // with the program.
    const std::string_view thread = err.substr(threadEnd - 4, 4);
    if (std::all_of(thread.begin(), thread.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
      return threadEnd - 4;
  }
  return std::string_view::npos;
}

}  // namespace

LoaderTrace splitLoaderTrace(std::string_view err, std::string_view programFile) {
  LoaderTrace trace;
  // The path as the trace quotes it: L"Z:\\dir\\quillsep.exe".
  const std::string loaded = lowered("\\" + std::string(programFile) + "\"");
  size_t from = 0;
  for (size_t line = findTraceLine(err, 0); line != std::string_view::npos; line = findTraceLine(err, from)) {
    const size_t end = err.find('\n', line);
    const size_t next = end == std::string_view::npos ? err.size() : end + 1;
    trace.programErr += err.substr(from, line - from);
    const std::string text = lowered(err.substr(line, next - line));
    // The backslash and closing quote in `loaded` keep longer names such as "myquillsep.exe" from
    // matching.
    if (text.find(":trace:loaddll:") != std::string::npos && text.find("loaded l\"") != std::string::npos &&
        text.find(loaded) != std::string::npos) {
      trace.reachedProgram = true;
    }
    from = next;
  }
  trace.programErr += err.substr(from);
  return trace;
}

}  // namespace quill::e2e
