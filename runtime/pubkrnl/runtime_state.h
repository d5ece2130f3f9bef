// The process-wide runtime state and the release of objects, the code
// behind the exports of libpubkrnl.so (and of its test double).
#pragma once

namespace quill::runtime {

// Follow GetGlobalL, IsGlobalL and FreeObj.
void* globalState() noexcept;
bool isGlobalState(const void* state) noexcept;
void freeObject(void* state, void* object);

}  // namespace quill::runtime
