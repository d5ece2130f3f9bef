/* The runtime's object kernel: objects are ordered lists of named fields,
 * each field a key (zero-terminated text) and a value (any bytes).
 *
 * Objects are opaque handles. The kernel keeps a registry of the objects it
 * made, so every call recognises a handle it did not make (or one already
 * deleted) and raises instead of touching it. Failures are raised as
 * quill::Failure of kind "RuntimeError" (see failure.h), never returned.
 * All calls come from one thread. */
#ifndef QUILL_QELKRNL_H
#define QUILL_QELKRNL_H

#include <stddef.h>

#include "common/include/quill_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new object with no fields. Raises OutOfMemory when no memory is left. */
QELKRNL_API void* QEL_NewObject(void);

/* Sets the field key to the length bytes at bytes (null bytes only with
 * length 0). A new key is added after the fields already set; setting an
 * existing key again replaces its value and keeps its place. Raises for a
 * handle the kernel did not make, a null key, or null bytes with a length. */
QELKRNL_API void QEL_SetField(void* object, const char* key, const char* bytes, size_t length);

/* 1 when object is a live handle that this kernel made, else 0. Never raises. */
QELKRNL_API int QEL_IsObject(const void* object);

/* The number of fields of the object. Raises for a foreign handle. */
QELKRNL_API size_t QEL_FieldCount(const void* object);

/* The field at index (0 is the first one set): its key, zero-terminated, and
 * its value with its length. The addresses stay valid until the object is
 * changed or deleted. Raises for a foreign handle or an index out of range. */
QELKRNL_API void QEL_FieldAt(const void* object, size_t index, const char** key, const char** bytes,
                             size_t* length);

/* Deletes the object; the handle is foreign from then on. Raises for a
 * foreign handle, so an object cannot be deleted twice. */
QELKRNL_API void QEL_DeleteObject(void* object);

#ifdef __cplusplus
}
#endif

#endif
