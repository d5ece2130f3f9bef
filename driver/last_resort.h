// The last-resort handling: a failure that nothing else handled is
// reported on standard error (failure_report.h) and the process ends with
// status 1.
#pragma once

namespace quill {

// Installs the new-handler that raises OutOfMemory and the handlers that
// turn hardware faults (access violations, illegal instructions, division
// by zero) into a report.
void installLastResortHandlers();

// Work to be undone when a hardware fault ends the process: called from
// the fault handler, on whatever thread faulted, before the report, so it
// may do only what a signal handler may (no memory, no locks it waits on
// for long). Null for none.
using FaultCleanup = void (*)(void* context) noexcept;
void setFaultCleanup(FaultCleanup cleanup, void* context) noexcept;

// Runs the body; a failure that escapes it is reported and gives status 1.
int runWithLastResort(int (*body)(int, const char* const*), int argc, const char* const* argv);

}  // namespace quill
