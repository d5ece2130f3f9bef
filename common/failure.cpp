#include "failure.h"

#include <cstring>

namespace quill {

// Never inlined, so that its return address is the raising call itself.
__attribute__((noinline)) void raiseFailure(const char* kind, std::string message) {
  throw Failure(kind, std::move(message), __builtin_extract_return_addr(__builtin_return_address(0)));
}

__attribute__((noinline)) void raiseOutOfMemory() {
  throw OutOfMemory(__builtin_extract_return_addr(__builtin_return_address(0)));
}

void raiseFailureAt(const char* kind, std::string message, const void* position) {
  throw Failure(kind, std::move(message), position);
}

std::string describeSystemError(const std::string& what, const std::string& path, int error) {
  return "Cannot " + what + " \"" + path + "\": " + std::strerror(error);
}

}  // namespace quill
