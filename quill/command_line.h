// GNU-style command lines of quill's commands: long options ("--json",
// "--system=windows" or "--system windows"), short ones ("-q", which may
// be bundled), options anywhere among the operands, and "--" ending them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quill::cli {

// A command line that quill cannot take: the message names the problem;
// the caller prints it and a usage line, and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  const char* longName;  // without the dashes: "json"
  char shortName;        // '\0' for none
  bool takesValue;
};

struct ParsedArguments {
  // The options given, by their long names, each with its value ("" for
  // one that takes none), in the order given; a repeated one twice.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;

  bool has(const std::string& longName) const;
  // The value given last for the option, "" when it was not given.
  std::string value(const std::string& longName) const;
};

// Splits the arguments after the command's name. An argument that begins
// with "-" is an option unless it is "-" alone or comes after "--". Raises
// UsageError for an option not in specs, a missing value, a value given to
// an option that takes none, and a long name that is no option's (a
// unique prefix of one is taken for it, as getopt_long does).
ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

}  // namespace quill::cli
