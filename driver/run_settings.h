// The command line, turned into the settings of one run.
#pragma once

#include <optional>
#include <string>

namespace quill {

struct RunSettings {
  std::string fileName;     // the function library file
  std::string pathName;     // the directory that receives the files
  std::string namePattern;  // empty when there is no third argument
  bool createSubDir = false;
  bool createStmFile = false;
};

// Settings from the arguments after the program name. Nothing when their
// number is not 2, 3 or 4. Arguments are positional: the third is always the
// pattern; the fourth, lower-cased, sets "d" and "o" wherever they stand in
// it, and nothing else in it counts.
std::optional<RunSettings> parseRunSettings(int argumentCount, const char* const* arguments);

// The three lines printed for any other number of arguments, without their
// line breaks.
extern const char* const kUsageLines[3];

}  // namespace quill
