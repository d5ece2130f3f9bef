// One subcommand of quill: its name, its command line and what it does.
// Each command lives in a file of its own and is listed in commands.cpp.
#pragma once

#include <cstddef>
#include <vector>

#include "quill/command_line.h"

namespace quill::cli {

// The exit statuses every command shares (as diff(1) has them).
inline constexpr int kExitSame = 0;     // nothing found, or the command did its work
inline constexpr int kExitFound = 1;    // differences or findings; for cat, no such function
inline constexpr int kExitTrouble = 2;  // a wrong command line, a library that cannot be loaded, ...

struct Command {
  const char* name;
  const char* usage;                // the usage line after "Usage: quill "
  const char* help;                 // what --help prints after the usage line
  std::vector<OptionSpec> options;  // "--help" is every command's and not listed
  size_t minOperands;
  size_t maxOperands;
  // Runs the command on a command line that fits the counts above. Gives
  // the exit status; raises UsageError for a value it cannot take,
  // quill::Failure for a library that cannot be loaded, PatternError, and
  // FileError or ConsoleError for trouble with files or the output.
  int (*run)(const ParsedArguments& args);
};

const Command& lsCommand();
const Command& catCommand();
const Command& dumpCommand();
const Command& diffCommand();
const Command& checkCommand();
const Command& syncCommand();

// Every command, in the order the general help lists them.
const std::vector<const Command*>& allCommands();

}  // namespace quill::cli
