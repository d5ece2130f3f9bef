// The exports of libpubkrnl.so.
#include "runtime/pubkrnl/include/pubkrnl.h"

#include "runtime/pubkrnl/runtime_state.h"

extern "C" {

void* GetGlobalL(void) { return quill::runtime::globalState(); }

int IsGlobalL(const void* state) { return quill::runtime::isGlobalState(state) ? 1 : 0; }

// An exception from freeObject passes through this C interface to the caller, as the header's
// contract requires.
void FreeObj(void* state, void* object) { quill::runtime::freeObject(state, object); }

}  // extern "C"
