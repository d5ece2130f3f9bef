#include "last_resort.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "console.h"
#include "failure.h"
#include "text_codec.h"

namespace quill {
namespace {

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

const char* programName() {
  static char name[4096];
  if (name[0] == '\0') {
    const ssize_t length = ::readlink("/proc/self/exe", name, sizeof name - 1);
    if (length <= 0) std::strcpy(name, program_invocation_short_name);
  }
  return baseName(name);
}

// Fills the module name and offset without allocating, so that the fault
// handler can use it too.
void locate(const void* position, const char** module, uintptr_t* offset) {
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

// Hands the report to the sink in pieces. The message can quote the
// library's own bytes (values, names from its schema in SQLite's messages),
// so it is escaped, whatever standard error is; the report's own line
// breaks stay.
void composeReport(platform::TextSink& sink, const char* kind, const void* position,
                   std::string_view message) {
  const char* module = nullptr;
  uintptr_t offset = 0;
  locate(position, &module, &offset);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIXPTR, offset);
  for (const std::string_view piece :
       {std::string_view("Exception "), std::string_view(kind), std::string_view(" in module "),
        std::string_view(module), std::string_view(" at "), std::string_view(digits),
        std::string_view(".\n")}) {
    sink.append(piece);
  }
  platform::escapeControlChars(message, sink);
  if (!message.empty() && message.back() != '.') sink.append(".");
  sink.append("\n\n");
}

// Collects the report in a small buffer on the stack and writes it to
// standard error whenever that is full: a report of any length goes out
// whole and needs no memory, which may be what ran out, and the fault
// handler can use it.
class ErrorStreamSink final : public platform::TextSink {
 public:
  void append(std::string_view piece) override {
    if (piece.size() > sizeof buffer_ - used_) {
      flush();
      if (piece.size() > sizeof buffer_) {
        platform::writeErr(piece);
        return;
      }
    }
    std::memcpy(buffer_ + used_, piece.data(), piece.size());
    used_ += piece.size();
  }
  void flush() noexcept {
    platform::writeErr(std::string_view(buffer_, used_));
    used_ = 0;
  }

 private:
  char buffer_[2048];
  size_t used_ = 0;
};

void writeReport(const char* kind, const void* position, std::string_view message) noexcept {
  ErrorStreamSink sink;
  composeReport(sink, kind, position, message);
  sink.flush();
}

void flushOrDropOutput() noexcept {
  try {
    platform::flushOut();
  } catch (...) {
    platform::dropPendingOut();
  }
}

[[noreturn]] void reportAndExit(const char* kind, const void* position, const std::string& message) {
  flushOrDropOutput();
  writeReport(kind, position, message);
  std::_Exit(1);
}

// True for the modules that hold the allocator itself: the position of a
// lack of memory is the first frame outside them, the code that asked.
bool isAllocatorModule(const void* position) {
  Dl_info info{};
  if (::dladdr(position, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* name = baseName(info.dli_fname);
  for (const char* prefix : {"libstdc++.", "libc.", "libgcc_s.", "libasan.", "libubsan."}) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

struct AllocationCaller {
  int framesToSkip;  // the new-handler's own frame
  const void* position;
};

_Unwind_Reason_Code findAllocationCaller(_Unwind_Context* context, void* argument) {
  auto* caller = static_cast<AllocationCaller*>(argument);
  const void* position = reinterpret_cast<const void*>(_Unwind_GetIP(context));
  if (caller->framesToSkip > 0) {
    --caller->framesToSkip;
    return _URC_NO_REASON;
  }
  if (position == nullptr || isAllocatorModule(position)) return _URC_NO_REASON;
  caller->position = position;
  return _URC_END_OF_STACK;
}

void onLackOfMemory() {
  AllocationCaller caller{1, __builtin_extract_return_addr(__builtin_return_address(0))};
  _Unwind_Backtrace(findAllocationCaller, &caller);
  throw OutOfMemory(caller.position);
}

void onFault(int signal, siginfo_t* info, void* context) {
  const void* position = nullptr;
#if defined(__x86_64__)
  position = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  char message[128];
  const char* kind = kAccessViolation;
  if (signal == SIGFPE) {
    kind = kDivisionByZero;
    std::snprintf(message, sizeof message, "Division by zero");
  } else if (signal == SIGILL) {
    std::snprintf(message, sizeof message, "Illegal instruction");
  } else {
    std::snprintf(message, sizeof message, "Access violation at address %016" PRIXPTR,
                  reinterpret_cast<uintptr_t>(info->si_addr));
  }
  platform::salvagePendingOut();
  writeReport(kind, position, message);
  ::_exit(1);
}

}  // namespace

std::string formatFailureReport(const char* kind, const void* position, const std::string& message) {
  platform::StringSink report;
  composeReport(report, kind, position, message);
  return std::move(report.text);
}

void installLastResortHandlers() {
  std::set_new_handler(onLackOfMemory);
  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &action, nullptr);
}

int runWithLastResort(int (*body)(int, const char* const*), int argc, const char* const* argv) {
  try {
    return body(argc, argv);
  } catch (const FailureInfo& failure) {
    reportAndExit(failure.kind(), failure.position(), failure.message());
  } catch (const std::exception& other) {
    reportAndExit(currentExceptionTypeName().c_str(), nullptr, other.what());
  } catch (...) {
    reportAndExit(currentExceptionTypeName().c_str(), nullptr, "");
  }
}

}  // namespace quill
