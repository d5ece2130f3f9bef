// The exports of libqelkrnl.so.
#include "runtime/qelkrnl/include/qelkrnl.h"

#include "runtime/qelkrnl/object_registry.h"

extern "C" {

// The handle is an encoded number, not an address, so callers must not dereference it.
void* QEL_NewObject(void) { return quill::runtime::newObject(); }

void QEL_SetField(void* object, const char* key, const char* bytes, size_t length) {
  quill::runtime::setField(object, key, bytes, length);
}

// Turns the bool into the 1 or 0 of the C interface; a null or stale handle gives 0.
int QEL_IsObject(const void* object) { return quill::runtime::isObject(object) ? 1 : 0; }

size_t QEL_FieldCount(const void* object) { return quill::runtime::fieldCount(object); }

void QEL_FieldAt(const void* object, size_t index, const char** key, const char** bytes, size_t* length) {
  quill::runtime::fieldAt(object, index, key, bytes, length);
}

// A second call with the same handle raises, because the first removed its entry.
void QEL_DeleteObject(void* object) { quill::runtime::deleteObject(object); }

}  // extern "C"
