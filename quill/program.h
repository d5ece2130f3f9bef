// quill's command line as a whole: the command, "--help", "help COMMAND",
// "--version", and the exit status of each way a run can end.
#pragma once

#include <string>
#include <vector>

namespace quill::cli {

// Runs quill with the arguments after the program's name and gives the
// exit status: the command's own (0 or 1), 2 for a wrong command line
// (a message and the usage line on standard error), a library that cannot
// be loaded (the component's message), a bad pattern, and trouble with a
// file or the output. Raises nothing but what the last-resort handling
// of the entry point takes (lack of memory while reporting, say).
int runQuill(const std::vector<std::string>& args);

}  // namespace quill::cli
