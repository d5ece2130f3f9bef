/* The runtime state and the release of runtime objects.
 *
 * Failures are raised as quill::Failure of kind "RuntimeError" (see
 * failure.h), never returned. All calls come from one thread. */
#ifndef QUILL_PUBKRNL_H
#define QUILL_PUBKRNL_H

#include "common/include/quill_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The process-wide runtime state: made on the first call, the same value on
 * every call, never released. Never raises. */
PUBKRNL_API void* GetGlobalL(void);

/* 1 when state is the value GetGlobalL gives, else 0 (also for null). Never
 * raises, and does not make the state. */
PUBKRNL_API int IsGlobalL(const void* state);

/* Releases an object made by QEL_NewObject. Raises for a null or foreign
 * state and for a null handle or one the runtime did not make (or has
 * already released); nothing is released then. */
PUBKRNL_API void FreeObj(void* state, void* object);

#ifdef __cplusplus
}
#endif

#endif
