#include <windows.h>

#include <cstdlib>

#include "platform/fault_handling.h"

namespace quill::platform {
namespace {

FaultReporter reportFault = nullptr;

// The file name, without its directory, of a module, as 8-bit text in the
// ANSI code page; into a buffer of the caller's, as nothing may be
// allocated here.
const char* moduleFileName(HMODULE module, char* buffer, size_t size) {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  const wchar_t* name = path;
  for (DWORD i = 0; i < length; ++i)
    if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') name = path + i + 1;
  const int made =
      ::WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, static_cast<int>(size), nullptr, nullptr);
  if (made <= 0) buffer[0] = '\0';
  return buffer;
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  HardwareFault fault = HardwareFault::kAccessViolation;
  switch (record->ExceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      fault = HardwareFault::kDivisionByZero;
      break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      fault = HardwareFault::kIllegalInstruction;
      break;
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
      break;
    default:
      // Not a fault this tool reports: the system's own handling goes on.
      return EXCEPTION_CONTINUE_SEARCH;
  }
  // The address that could not be reached, for an access violation.
  const std::uintptr_t address = record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0;
  char message[128];
  const char* kind = describeHardwareFault(fault, address, message, sizeof message);
  reportFault(kind, record->ExceptionAddress, message);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void locateCode(const void* position, const char** module, uintptr_t* offset) noexcept {
  static char name[4 * MAX_PATH];
  HMODULE holder = nullptr;
  if (position != nullptr && ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCWSTR>(position), &holder) != 0) {
    *module = moduleFileName(holder, name, sizeof name);
    *offset = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(holder);
    return;
  }
  *module = moduleFileName(nullptr, name, sizeof name);
  *offset = reinterpret_cast<uintptr_t>(position) - 4096;
}

void installFaultHandlers(FaultReporter report) noexcept {
  reportFault = report;
  // A fault that no frame handles comes here; C++ exceptions, which the
  // run catches itself, never do.
  ::SetUnhandledExceptionFilter(onUnhandledException);
  // No dialogue box for a fault: the report is all the user sees.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

const void* allocationCaller() noexcept {
  // This function, the new-handler and the allocator lie above the caller;
  // the allocator is linked into every module, so the frames are counted.
  void* frames[4] = {};
  const USHORT count = ::RtlCaptureStackBackTrace(3, 1, frames, nullptr);
  return count > 0 ? frames[0] : nullptr;
}

[[noreturn]] void exitNow(int status) noexcept { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace quill::platform
