#include "runtime/pubkrnl/runtime_state.h"

#include <cstdint>

#include "common/failure.h"
#include "runtime/qelkrnl/include/qelkrnl.h"

namespace quill::runtime {
namespace {

struct RuntimeState {
  uint32_t magic = 0x4C424C47;  // tells a real state from a stray address in a debugger
};

// Set once the state is made, so that IsGlobalL never makes it.
const RuntimeState* madeState = nullptr;

}  // namespace

void* globalState() noexcept {
  static RuntimeState state;
  madeState = &state;
  return &state;
}

bool isGlobalState(const void* state) noexcept { return state != nullptr && state == madeState; }

void freeObject(void* state, void* object) {
  if (!isGlobalState(state)) {
    raiseFailure(kRuntimeError,
                 state == nullptr ? "FreeObj: null runtime state" : "FreeObj: not the runtime state");
  }
  if (!QEL_IsObject(object)) {
    raiseFailure(kRuntimeError,
                 object == nullptr ? "FreeObj: null object handle" : "FreeObj: not a runtime object handle");
  }
  QEL_DeleteObject(object);
}

}  // namespace quill::runtime
