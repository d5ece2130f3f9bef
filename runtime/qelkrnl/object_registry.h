// The objects of the runtime kernel and the registry of live handles, the
// code behind the exports of libqelkrnl.so (and of its test double).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill::runtime {

// A new empty object, registered. Its serial number is 1 for the first
// object made in the process, 2 for the next and so on. The handle is made
// from the serial number, not the object's address, so a handle is never
// given twice: a released one stays foreign for good.
void* newObject();

// True for the handle of a live object.
bool isObject(const void* object) noexcept;

// The serial number of any handle newObject gave, the object live or
// released; 0 for any other value.
uint64_t objectSerial(const void* object) noexcept;

// The contracts of these follow QEL_SetField, QEL_FieldCount, QEL_FieldAt
// and QEL_DeleteObject; all raise "RuntimeError" for a foreign handle.
void setField(void* object, const char* key, const char* bytes, size_t length);
size_t fieldCount(const void* object);
void fieldAt(const void* object, size_t index, const char** key, const char** bytes, size_t* length);
void deleteObject(void* object);

}  // namespace quill::runtime
