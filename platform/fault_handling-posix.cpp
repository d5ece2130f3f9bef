/*
 * Turns hardware fault signals into one call of the installed reporter, and finds which module and
 * code position a fault or a lack of memory belongs to. installFaultHandlers stores the reporter
 * that onFault later calls, passing it a description and, on x86-64, the faulting instruction's
 * address. Separately, allocationCaller walks the stack to the code that asked for memory, and
 * locateCode turns a position into a module name and an offset.
 */
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/fault_handling.h"

namespace quill::platform {
namespace {

FaultReporter reportFault = nullptr;

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

const char* programName() {
  static char name[4096];
  // Filled on the first call and kept. readlink adds no terminating zero, so the last byte of the
  // zeroed buffer is left out of its reach.
  if (name[0] == '\0') {
    const ssize_t length = ::readlink("/proc/self/exe", name, sizeof name - 1);
    if (length <= 0) std::strcpy(name, program_invocation_short_name);
  }
  return baseName(name);
}

void onFault(int signal, siginfo_t* info, void* context) {
  const void* position = nullptr;
#if defined(__x86_64__)
  position = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  const HardwareFault fault = signal == SIGFPE   ? HardwareFault::kDivisionByZero
                              : signal == SIGILL ? HardwareFault::kIllegalInstruction
                                                 : HardwareFault::kAccessViolation;
  char message[128];
  const char* kind =
      describeHardwareFault(fault, reinterpret_cast<std::uintptr_t>(info->si_addr), message, sizeof message);
  reportFault(kind, position, message);
  ::_exit(1);
}

// True for the modules that hold the allocator itself: the position of a
// lack of memory is the first frame outside them, the code that asked.
bool isAllocatorModule(const void* position) {
  Dl_info info{};
  if (::dladdr(position, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* name = baseName(info.dli_fname);
  // The dot ends the library's name: "libc." matches "libc.so.6" but not "libcurl.so.4".
  for (const char* prefix : {"libstdc++.", "libc.", "libgcc_s.", "libasan.", "libubsan."}) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

struct AllocationCaller {
  int framesToSkip;  // this function's and the new-handler's own frames
  const void* position;
};

_Unwind_Reason_Code findAllocationCaller(_Unwind_Context* context, void* argument) {
  auto* caller = static_cast<AllocationCaller*>(argument);
  const void* position = reinterpret_cast<const void*>(_Unwind_GetIP(context));
  if (caller->framesToSkip > 0) {
    --caller->framesToSkip;
    return _URC_NO_REASON;
  }
  // _URC_NO_REASON continues the walk to the next outer frame; the other code ends it.
  if (position == nullptr || isAllocatorModule(position)) return _URC_NO_REASON;
  caller->position = position;
  return _URC_END_OF_STACK;
}

}  // namespace

void installFaultHandlers(FaultReporter reporter) noexcept {
  // Set before any handler is installed, since onFault calls it without a null check.
  reportFault = reporter;
  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  // SA_ONSTACK lets the handler run when the normal stack is exhausted; SA_RESETHAND restores the
  // default action, so a second fault of the same kind inside the handler ends the process instead
  // of re-entering it.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &action, nullptr);
}

// The offset counts from the module's load address: position 0x7f0000001234 in a module loaded at
// 0x7f0000000000 gives 0x1234.
void locateCode(const void* position, const char** module, uintptr_t* offset) noexcept {
  Dl_info info{};
  if (position != nullptr && ::dladdr(position, &info) != 0 && info.dli_fbase != nullptr) {
    *module =
        info.dli_fname != nullptr && info.dli_fname[0] != '\0' ? baseName(info.dli_fname) : programName();
    *offset = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    return;
  }
  *module = programName();
  *offset = reinterpret_cast<uintptr_t>(position) - 4096;
}

// Must stay out of line, because the skip count of 2 includes its own frame. Gives null when no
// frame outside the allocator's modules is found.
__attribute__((noinline)) const void* allocationCaller() noexcept {
  AllocationCaller caller{2, nullptr};
  _Unwind_Backtrace(findAllocationCaller, &caller);
  return caller.position;
}

void exitNow(int status) noexcept { std::_Exit(status); }

}  // namespace quill::platform
