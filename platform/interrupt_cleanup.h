// Files that a process removes when the user or the system interrupts it:
// on POSIX systems at SIGINT, SIGTERM and SIGHUP, on Windows at the
// console's Ctrl+C, Ctrl+Break and close events. The handling is put in
// place when the first file is named, for the signals whose handling is
// the default or another such handler, which is called after it (one
// named by another module's copy of this code, say): a signal the program
// ignores or handles itself is left alone. The process then ends as the
// signal would have ended it. The names are kept in memory of their own,
// so that the handler needs none.
#pragma once

#include <string>

namespace quill::platform {

// Names a file to remove if the process is interrupted. Gives a slot for
// keepIfInterrupted, or -1 when the name is too long or every slot is
// taken (the file is then left as it would have been).
int removeIfInterrupted(const std::string& path) noexcept;

// The file of the slot stays if the process is interrupted from now on (it
// has taken its target's place, or is gone); -1 does nothing.
void keepIfInterrupted(int slot) noexcept;

// For the implementation files: puts the handling in place (once), and
// removes every file named with the system's own call for one 8-bit name,
// allocating nothing.
void installInterruptHandlers() noexcept;
void removeNamedFiles(void (*remove)(const char* path)) noexcept;

}  // namespace quill::platform
