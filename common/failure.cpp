/*
 * Raising happens in out-of-line functions that read their own return address, so a failure
 * carries the place of the call to them. The other functions put the exception being handled or a
 * system error code into words.
 */
#include "common/failure.h"

#include <cxxabi.h>

#include <cstdlib>

#include "common/system_error.h"

namespace quill {

// Never inlined, so that its return address is the raising call itself.
__attribute__((noinline)) void raiseFailure(const char* kind, std::string message) {
  throw Failure(kind, std::move(message), __builtin_extract_return_addr(__builtin_return_address(0)));
}

__attribute__((noinline)) void raiseOutOfMemory() {
  throw OutOfMemory(__builtin_extract_return_addr(__builtin_return_address(0)));
}

std::string currentExceptionTypeName() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "UnknownException";
  int status = 0;
  char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : type->name();
  // The demangler returns a malloc'ed buffer, or null when it fails, which free accepts; name
  // holds its own copy by now.
  std::free(readable);
  return name;
}

std::string describeSystemError(const std::string& what, const std::string& path, int error) {
  return "Cannot " + what + " \"" + path + "\": " + systemErrorText(error);
}

}  // namespace quill
