/*
 * Checks the kinds and texts of describeHardwareFault by running one parameterized test over a
 * table of faults, and then what a buffer too small for the message receives.
 */
#include "platform/fault_handling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace quill::platform {
namespace {

struct FaultCase {
  const char* name;
  HardwareFault fault;
  // Set for every fault, though only an access violation prints it: the 0x10 of the other two
  // cases must not show in their messages.
  std::uintptr_t address;
  const char* kind;
  const char* message;
};
// Named in test listings by its name, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class DescribeHardwareFault : public ::testing::TestWithParam<FaultCase> {};

// The kinds and texts of the report, the same on every system.
TEST_P(DescribeHardwareFault, GivesTheKindAndTheMessage) {
  char message[128];
  EXPECT_STREQ(describeHardwareFault(GetParam().fault, GetParam().address, message, sizeof message),
               GetParam().kind);
  EXPECT_STREQ(message, GetParam().message);
}

// WideAddress fills all sixteen digits, so an address cut to 32 bits would show; NullAccess needs
// the padding with zeros.
INSTANTIATE_TEST_SUITE_P(
    Faults, DescribeHardwareFault,
    ::testing::Values(FaultCase{"NullAccess", HardwareFault::kAccessViolation, 0, "AccessViolation",
                                "Access violation at address 0000000000000000"},
                      FaultCase{"WideAddress", HardwareFault::kAccessViolation, 0xDEADBEEF00C0FFEEu,
                                "AccessViolation", "Access violation at address DEADBEEF00C0FFEE"},
                      FaultCase{"Division", HardwareFault::kDivisionByZero, 0x10, "DivisionByZero",
                                "Division by zero"},
                      FaultCase{"IllegalInstruction", HardwareFault::kIllegalInstruction, 0x10,
                                "AccessViolation", "Illegal instruction"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(DescribeHardwareFaultInto, AShortBufferGetsAsMuchAsFits) {
  // Room for nine characters and the terminating zero: "Access" and the space take seven, which
  // leaves two for "vi".
  char message[10];
  describeHardwareFault(HardwareFault::kAccessViolation, 0, message, sizeof message);
  EXPECT_STREQ(message, "Access vi");
}

}  // namespace
}  // namespace quill::platform
