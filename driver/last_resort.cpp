/*
 * Turns failures that nothing caught into a report and exit status 1. Exceptions arrive through
 * the catch clauses of runWithLastResort, hardware faults through onFault; both deal with pending
 * output first, then write the report and leave through platform::exitNow. Two atomics hand the
 * cleanup from normal code to the fault handler.
 */
#include "driver/last_resort.h"

#include <atomic>
#include <new>

#include "common/failure.h"
#include "driver/failure_report.h"
#include "platform/console.h"
#include "platform/fault_handling.h"

namespace quill {
namespace {

// A flush that throws must not keep the report from going out, so the pending output is dropped
// instead.
void flushOrDropOutput() noexcept {
  try {
    platform::flushOut();
  } catch (...) {
    platform::dropPendingOut();
  }
}

[[noreturn]] void reportAndExit(const char* kind, const void* position, const std::string& message) {
  flushOrDropOutput();
  writeFailureReport(kind, position, message);
  platform::exitNow(1);
}

// operator new calls its handler again whenever it returns, so this one has to throw.
void onLackOfMemory() {
  const void* position = platform::allocationCaller();
  if (position == nullptr) position = __builtin_extract_return_addr(__builtin_return_address(0));
  throw OutOfMemory(position);
}

std::atomic<FaultCleanup> faultCleanup{nullptr};
std::atomic<void*> faultCleanupContext{nullptr};

// A fault may strike anywhere, also while output is being buffered: what is
// pending goes out as it is, then the report.
void onFault(const char* kind, const void* position, const char* message) {
  if (const FaultCleanup cleanup = faultCleanup.load()) cleanup(faultCleanupContext.load());
  platform::salvagePendingOut();
  writeFailureReport(kind, position, message);
  platform::exitNow(1);
}

}  // namespace

void setFaultCleanup(FaultCleanup cleanup, void* context) noexcept {
  // Clearing the function first and setting it last means that a fault arriving between these
  // stores finds no cleanup, not a function paired with the wrong context.
  faultCleanup.store(nullptr);
  faultCleanupContext.store(context);
  faultCleanup.store(cleanup);
}

void installLastResortHandlers() {
  std::set_new_handler(onLackOfMemory);
  platform::installFaultHandlers(onFault);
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
