#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/fault_handling.h"

namespace quill::platform {
namespace {

// Prints what the handler was given, as the report does, and ends.
void printAndExit(const char* kind, const void* position, const char* message) {
  const char* module = nullptr;
  uintptr_t offset = 0;
  locateCode(position, &module, &offset);
  std::fprintf(stderr, "%s in %s at %016" PRIXPTR ": %s\n", kind, module, offset, message);
  std::fflush(stderr);
  exitNow(1);
}

// Read through volatile objects, so that the compiler cannot see the fault
// coming and fold it away.
volatile int gOne = 1;
volatile int gZero = 0;
volatile int gSink = 0;
__attribute__((noinline)) void divideByZero() { gSink = gOne / gZero; }
__attribute__((noinline)) int divide(int a, int b) { return a / b; }

// A structured exception that no frame handles ends in the handler with its
// kind, the faulting instruction's module and offset, and its message.
TEST(FaultHandlingDeathTest, AccessViolationAndDivisionByZeroReachTheHandler) {
  EXPECT_EXIT(
      {
        installFaultHandlers(printAndExit);
        *static_cast<volatile int*>(nullptr) = 1;
      },
      ::testing::ExitedWithCode(1),
      "AccessViolation in platform_tests.exe at \\w+: Access violation at address 0000000000000000");
  EXPECT_EXIT(
      {
        installFaultHandlers(printAndExit);
        divideByZero();
      },
      ::testing::ExitedWithCode(1), "DivisionByZero in platform_tests.exe at \\w+: Division by zero");
}

TEST(FaultHandling, LocatesCodeInItsModule) {
  const char* module = nullptr;
  uintptr_t offset = 0;
  locateCode(reinterpret_cast<const void*>(&divide), &module, &offset);
  EXPECT_STREQ(module, "platform_tests.exe");
  const auto base = reinterpret_cast<uintptr_t>(::GetModuleHandleW(nullptr));
  EXPECT_EQ(offset, reinterpret_cast<uintptr_t>(&divide) - base);
}

}  // namespace
}  // namespace quill::platform
