// The last-resort handling: a failure that nothing else handled is reported
// on standard error as
//   Exception <kind> in module <module> at <offset>.
//   <message>.
// followed by an empty line, and the process ends with status 1. The
// message is shown with its control characters escaped (see
// platform::escapeControlChars), and the report goes out whole, however
// long the message, without needing memory.
#pragma once

#include <string>

namespace quill {

// Installs the new-handler that raises OutOfMemory and the handlers that
// turn hardware faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) into a report.
void installLastResortHandlers();

// Runs the body; a failure that escapes it is reported and gives status 1.
int runWithLastResort(int (*body)(int, const char* const*), int argc, const char* const* argv);

// The report's text. The module is the file (without its directory) that
// holds the position, the offset is the position less the module's base;
// a position in no module gives the program's own name and the position
// less 4096.
std::string formatFailureReport(const char* kind, const void* position, const std::string& message);

}  // namespace quill
