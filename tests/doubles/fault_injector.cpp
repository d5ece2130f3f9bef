// libquillfault.so, loaded first with LD_PRELOAD: makes one interface call
// of the component libraries fail the hard way, so that a test sees the
// last-resort report for a failure that arises in a library.
//
// QUILL_FAULT="<operation>:<how>" picks the call and the failure:
//   operation: FreeFuncList (called outside every handler) or GetGlobalL
//              (called inside the protected part of an extraction);
//   how:       segv      a write through a null pointer,
//              fpe       an integer division by zero,
//              failure   a quill::Failure of kind "RuntimeError",
//              exception a std::length_error.
// Every other call, and every call when the variable names another
// operation, goes on to the real library.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/failure.h"
#include "tests/doubles/hardware_fault.h"

struct FuncList;

namespace {

// The failure asked for `operation`, or nullptr when none is.
const char* requestedFault(const char* operation) {
  const char* value = std::getenv("QUILL_FAULT");
  if (value == nullptr) return nullptr;
  const size_t length = std::strlen(operation);
  if (std::strncmp(value, operation, length) != 0 || value[length] != ':') return nullptr;
  return value + length + 1;
}

void injectIfRequested(const char* operation) {
  const char* how = requestedFault(operation);
  if (how == nullptr) return;
  if (std::strcmp(how, "segv") == 0) quill::test::writeThroughNull();
  if (std::strcmp(how, "fpe") == 0) quill::test::divideByZero();
  if (std::strcmp(how, "failure") == 0) {
    quill::raiseFailure(quill::kRuntimeError, std::string("Injected failure in ") + operation);
  }
  if (std::strcmp(how, "exception") == 0)
    throw std::length_error(std::string("Injected length error in ") + operation);
}

template <typename Function>
Function realFunction(const char* name) {
  void* address = ::dlsym(RTLD_NEXT, name);
  if (address == nullptr) std::abort();
  return reinterpret_cast<Function>(address);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void FreeFuncList(FuncList* list) {
  injectIfRequested("FreeFuncList");
  realFunction<void (*)(FuncList*)>("FreeFuncList")(list);
}

__attribute__((visibility("default"))) void* GetGlobalL(void) {
  injectIfRequested("GetGlobalL");
  return realFunction<void* (*)()>("GetGlobalL")();
}

}  // extern "C"
