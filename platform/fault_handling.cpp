/*
 * Picks the kind name to return and writes the matching message with snprintf, which ends the text
 * within the given size.
 */
#include "platform/fault_handling.h"

#include <cinttypes>
#include <cstdio>

#include "common/failure.h"

namespace quill::platform {

const char* describeHardwareFault(HardwareFault fault, std::uintptr_t address, char* message,
                                  std::size_t size) noexcept {
  switch (fault) {
    case HardwareFault::kDivisionByZero:
      std::snprintf(message, size, "Division by zero");
      return kDivisionByZero;
    case HardwareFault::kIllegalInstruction:
      std::snprintf(message, size, "Illegal instruction");
      // No kind of its own: only the message tells it from an access violation.
      return kAccessViolation;
    case HardwareFault::kAccessViolation:
      break;
  }
  std::snprintf(message, size, "Access violation at address %016" PRIXPTR, address);
  return kAccessViolation;
}

}  // namespace quill::platform
