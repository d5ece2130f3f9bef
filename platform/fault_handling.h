// What the last-resort handling needs of the system: turning a hardware
// fault into a report, finding the module and offset of a code position,
// and the code that asked for memory that could not be had. One
// implementation file per platform. Nothing here allocates memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill::platform {

// The hardware faults that end a run with a report.
enum class HardwareFault { kAccessViolation, kDivisionByZero, kIllegalInstruction };

// The kind name a fault is reported under: "AccessViolation" (an illegal
// instruction too) or "DivisionByZero"; and its message, written into
// message (cut to size): "Access violation at address " and the address
// as sixteen upper-case hexadecimal digits, "Division by zero" or
// "Illegal instruction". The same on every system; allocates nothing.
const char* describeHardwareFault(HardwareFault fault, std::uintptr_t address, char* message,
                                  std::size_t size) noexcept;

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
