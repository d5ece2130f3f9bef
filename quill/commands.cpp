/*
 * Gathers the commands into one list, built on the first call from the commands' own accessor
 * functions.
 */
#include "quill/command.h"

namespace quill::cli {

const std::vector<const Command*>& allCommands() {
  static const std::vector<const Command*> commands = {&lsCommand(),   &catCommand(),   &dumpCommand(),
                                                       &diffCommand(), &checkCommand(), &syncCommand()};
  return commands;
}

}  // namespace quill::cli
