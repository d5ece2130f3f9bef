// The texts that the tools print, built the way the tests expect them on the
// target system (target_platform.h): a path is given in the Linux form
// ("out/Math/Calc.qef") and shown with the target's separator, and every
// line ends in the target's line break.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "tests/e2e/target_platform.h"

namespace quill::e2e {

inline const std::string kUsage = withLineBreaks(
    "Usage:Quillsep FileName PathName [FunctionName regular expressions] [/[d][o]]\n"
    "      regular expressions: * means all,else perl compatible regular expr\n"
    "      [/[d][o]] d create sub directory,o create stm file\n");

inline const std::string kContinue = withLineBreaks("Continue?[Y|N]\n");

// A path exactly as the target prints it, for what shownPath cannot give: a
// "/" in a function name, which is no separator of the composition on
// Windows, is printed there as it is.
struct AsShown {
  std::string path;
};

inline std::string extracted(const AsShown& targetPath) {
  return "Extract function: " + targetPath.path + std::string(lineBreak());
}
inline std::string overwriteQuestion(const AsShown& targetPath) {
  return targetPath.path + " exists,overwrite it?[Y|N|A|all nO]";
}
inline std::string dirFailure(const AsShown& targetDir) {
  return "Create dir failured:" + targetDir.path + std::string(lineBreak()) + kContinue;
}
inline std::string writeFailure(const AsShown& targetPath) {
  return "Write file error:" + targetPath.path + std::string(lineBreak()) + kContinue;
}

// The same texts for a path in the Linux form.
inline std::string extracted(const std::string& targetPath) {
  return extracted(AsShown{shownPath(targetPath)});
}
inline std::string overwriteQuestion(const std::string& targetPath) {
  return overwriteQuestion(AsShown{shownPath(targetPath)});
}
inline std::string dirFailure(const std::string& targetDir) {
  return dirFailure(AsShown{shownPath(targetDir)});
}
inline std::string writeFailure(const std::string& targetPath) {
  return writeFailure(AsShown{shownPath(targetPath)});
}

// What follows the first line of a last-resort report (all of it when there
// is no line break).
inline std::string afterReportHead(const std::string& report) {
  const size_t end = report.find('\n');
  return end == std::string::npos ? report : report.substr(end + 1);
}
// What follows the first line of the report of a failure whose message is
// `message`: the message with a period, then an empty line.
inline std::string reportRest(const std::string& message) { return withLineBreaks(message + ".\n\n"); }

// The last-resort report: "Exception <kind> in module <module> at <16
// upper-case hex digits>." and a line break, then a one-line message ending
// in "." and a line break, then an empty line. `module` is the Linux name
// of a module ("libfuncdll.so"), which stands for the target's
// (moduleName()); an empty `module` accepts any file name without a
// directory.
MATCHER_P2(IsFailureReport, kind, module, std::string("is a last-resort report of ") + kind) {
  const std::string& text = arg;
  const std::string lineEnd(lineBreak());
  const std::string head = std::string("Exception ") + kind + " in module ";
  if (text.rfind(head, 0) != 0) return false;
  const size_t at = text.find(" at ", head.size());
  if (at == std::string::npos) return false;
  const std::string shown = text.substr(head.size(), at - head.size());
  if (std::string(module).empty() ? shown.empty() || shown.find_first_of("/\\") != std::string::npos
                                  : shown != moduleName(module)) {
    return false;
  }
  const size_t offset = at + 4;
  if (text.size() < offset + 17 + lineEnd.size()) return false;
  for (size_t i = offset; i < offset + 16; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  if (text.compare(offset + 16, 1 + lineEnd.size(), "." + lineEnd) != 0) return false;
  const std::string message = text.substr(offset + 17 + lineEnd.size());
  const size_t messageEnd = message.find(lineEnd);
  return messageEnd != std::string::npos && messageEnd > 0 && message[messageEnd - 1] == '.' &&
         message.substr(messageEnd) == lineEnd + lineEnd;
}

}  // namespace quill::e2e
