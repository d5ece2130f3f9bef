// The recording double of libpubkrnl.so. GetGlobalL and FreeObj are logged
// on every call; IsGlobalL, which only the other runtime libraries call, is
// not.
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/pubkrnl/runtime_state.h"
#include "tests/doubles/call_log.h"
#include "tests/doubles/handle_names.h"

extern "C" {

void* GetGlobalL(void) {
  quill::test::faultIfRequested("GetGlobalL");
  // A raise is logged without a result, as the call never returned one.
  if (quill::test::raiseRequested("GetGlobalL")) {
    quill::test::logCall("GetGlobalL()");
    quill::test::raiseIfRequested("GetGlobalL");
  }
  void* state = quill::runtime::globalState();
  quill::test::logCall("GetGlobalL() -> " + quill::test::stateName(state));
  return state;
}

int IsGlobalL(const void* state) { return quill::runtime::isGlobalState(state) ? 1 : 0; }

void FreeObj(void* state, void* object) {
  quill::test::logCall("FreeObj(" + quill::test::stateName(state) + ", " + quill::test::objectName(object) +
                       ")");
  quill::test::raiseIfRequested("FreeObj");
  quill::runtime::freeObject(state, object);
}

}  // extern "C"
