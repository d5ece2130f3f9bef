/* What the double of libqelkrnl.so offers beyond the kernel's interface, for
 * the other two doubles. */
#ifndef QUILL_QELKRNL_DOUBLE_H
#define QUILL_QELKRNL_DOUBLE_H

#include <stdint.h>

#include "common/include/quill_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number N of the log name objN of a handle that QEL_NewObject gave
 * (1 for the first object of the process), also after the object has been
 * deleted (handles are never given twice); 0 for any other value. */
QELKRNL_API uint64_t QuillDouble_ObjectNumber(const void* object);

#ifdef __cplusplus
}
#endif

#endif
