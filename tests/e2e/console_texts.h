// The texts that the tools print, built the way the tests expect them.
#pragma once

#include <gmock/gmock.h>

#include <string>

namespace quill::e2e {

inline const std::string kUsage =
    "Usage:Quillsep FileName PathName [FunctionName regular expressions] [/[d][o]]\n"
    "      regular expressions: * means all,else perl compatible regular expr\n"
    "      [/[d][o]] d create sub directory,o create stm file\n";

inline const std::string kContinue = "Continue?[Y|N]\n";

inline std::string extracted(const std::string& targetPath) {
  return "Extract function: " + targetPath + "\n";
}
inline std::string overwriteQuestion(const std::string& targetPath) {
  return targetPath + " exists,overwrite it?[Y|N|A|all nO]";
}
inline std::string dirFailure(const std::string& targetDir) {
  return "Create dir failured:" + targetDir + "\n" + kContinue;
}
inline std::string writeFailure(const std::string& targetPath) {
  return "Write file error:" + targetPath + "\n" + kContinue;
}

// The last-resort report: "Exception <kind> in module <module> at <16
// upper-case hex digits>." and a line break, then a one-line message ending
// in "." and a line break, then an empty line. An empty `module` accepts
// any file name without a directory.
MATCHER_P2(IsFailureReport, kind, module, std::string("is a last-resort report of ") + kind) {
  const std::string text = arg;
  const std::string head = std::string("Exception ") + kind + " in module ";
  if (text.rfind(head, 0) != 0) return false;
  const size_t at = text.find(" at ", head.size());
  if (at == std::string::npos) return false;
  const std::string moduleName = text.substr(head.size(), at - head.size());
  if (std::string(module).empty() ? moduleName.empty() || moduleName.find('/') != std::string::npos
                                  : moduleName != module) {
    return false;
  }
  const size_t offset = at + 4;
  if (text.size() < offset + 18) return false;
  for (size_t i = offset; i < offset + 16; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  if (text.compare(offset + 16, 2, ".\n") != 0) return false;
  const std::string message = text.substr(offset + 18);
  const size_t lineEnd = message.find('\n');
  return lineEnd != std::string::npos && lineEnd > 0 && message[lineEnd - 1] == '.' &&
         message.substr(lineEnd) == "\n\n";
}

}  // namespace quill::e2e
