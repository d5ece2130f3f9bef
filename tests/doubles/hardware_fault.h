// Faults raised the hard way, for the tests of the last-resort report. The
// definitions have internal linkage on purpose: every module that includes
// this header has its own copy, so the fault arises in the module that was
// asked for it and not in whichever module the loader bound first.
#pragma once

namespace quill::test {
namespace {

// Read through volatile objects so that the compiler cannot see the fault
// coming and fold it away.
int* volatile gNowhere = nullptr;
volatile int gOne = 1;
volatile int gZero = 0;
volatile int gSink = 0;

// The sanitizers would report these first; the point is the tool's own
// handling of the hardware fault.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() { *gNowhere = 1; }
__attribute__((noinline, no_sanitize("address", "undefined"))) void divideByZero() { gSink = gOne / gZero; }

}  // namespace
}  // namespace quill::test
