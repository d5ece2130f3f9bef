/*
 * Reads the arguments purely by position and holds the usage lines for a wrong number of them.
 */
#include "driver/run_settings.h"

#include "platform/text_codec.h"

namespace quill {

const char* const kUsageLines[3] = {
    "Usage:Quillsep FileName PathName [FunctionName regular expressions] [/[d][o]]",
    "      regular expressions: * means all,else perl compatible regular expr",
    "      [/[d][o]] d create sub directory,o create stm file",
};

std::optional<RunSettings> parseRunSettings(int argumentCount, const char* const* arguments) {
  if (argumentCount < 2 || argumentCount > 4) return std::nullopt;
  RunSettings settings;
  settings.fileName = arguments[0];
  settings.pathName = arguments[1];
  // With three arguments even "/d" lands here as a pattern and sets no option.
  if (argumentCount >= 3) settings.namePattern = arguments[2];
  if (argumentCount == 4) {
    const std::string options = platform::asciiLower(arguments[3]);
    // The slash is not needed: "old" sets both options, "/D" this one alone.
    settings.createSubDir = options.find('d') != std::string::npos;
    settings.createStmFile = options.find('o') != std::string::npos;
  }
  return settings;
}

}  // namespace quill
