// What the last-resort handling needs of the system: turning a hardware
// fault into a report, finding the module and offset of a code position,
// and the code that asked for memory that could not be had. One
// implementation file per platform. Nothing here allocates memory.
#pragma once

#include <cstdint>

namespace quill::platform {

// Called for a hardware fault with its kind ("AccessViolation",
// "DivisionByZero"), the faulting instruction and a message; must end the
// process.
using FaultReporter = void (*)(const char* kind, const void* position, const char* message);

// Has every access violation, illegal instruction and division by zero of
// the process end in reporter: POSIX signal handlers on an alternate stack;
// a Windows unhandled-exception filter.
void installFaultHandlers(FaultReporter reporter) noexcept;

// The file name (without its directory) of the module that holds the code
// position, and the position's offset from the module's start; for a
// position in no module, the program's own file name and the position less
// 4096. The name stays valid until the next call.
void locateCode(const void* position, const char** module, std::uintptr_t* offset) noexcept;

// Called from the new-handler: the position of the code that asked for the
// memory, the first frame outside the allocator.
const void* allocationCaller() noexcept;

// Ends the process at once with the status, running nothing more.
[[noreturn]] void exitNow(int status) noexcept;

}  // namespace quill::platform
