// The last-resort handling: a failure that nothing else handled is
// reported on standard error (failure_report.h) and the process ends with
// status 1.
#pragma once

namespace quill {

// Installs the new-handler that raises OutOfMemory and the handlers that
// turn hardware faults (access violations, illegal instructions, division
// by zero) into a report.
void installLastResortHandlers();

// Runs the body; a failure that escapes it is reported and gives status 1.
int runWithLastResort(int (*body)(int, const char* const*), int argc, const char* const* argv);

}  // namespace quill
