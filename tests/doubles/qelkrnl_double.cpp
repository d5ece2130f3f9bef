// The recording double of libqelkrnl.so. QEL_NewObject and QEL_SetField are
// logged; the query and delete calls, which only the other runtime
// libraries make, are not.
#include "tests/doubles/qelkrnl_double.h"

#include <string>

#include "runtime/qelkrnl/include/qelkrnl.h"
#include "runtime/qelkrnl/object_registry.h"
#include "tests/doubles/call_log.h"

namespace {

std::string nameOf(const void* object) {
  if (object == nullptr) return "null";
  const uint64_t number = quill::runtime::objectSerial(object);
  return number == 0 ? "foreign" : "obj" + std::to_string(number);
}

}  // namespace

extern "C" {

uint64_t QuillDouble_ObjectNumber(const void* object) { return quill::runtime::objectSerial(object); }

void* QEL_NewObject(void) {
  // A raise is logged without a result, as the call never returned one.
  if (quill::test::raiseRequested("QEL_NewObject")) {
    quill::test::logCall("QEL_NewObject()");
    quill::test::raiseIfRequested("QEL_NewObject");
  }
  void* object = quill::runtime::newObject();
  quill::test::logCall("QEL_NewObject() -> " + nameOf(object));
  return object;
}

void QEL_SetField(void* object, const char* key, const char* bytes, size_t length) {
  quill::test::logCall("QEL_SetField(" + nameOf(object) + ", " + quill::test::plainText(key) + ", " +
                       quill::test::quotedText(bytes, length) + ")");
  quill::test::raiseIfRequested("QEL_SetField");
  quill::runtime::setField(object, key, bytes, length);
}

int QEL_IsObject(const void* object) { return quill::runtime::isObject(object) ? 1 : 0; }

size_t QEL_FieldCount(const void* object) { return quill::runtime::fieldCount(object); }

void QEL_FieldAt(const void* object, size_t index, const char** key, const char** bytes, size_t* length) {
  quill::runtime::fieldAt(object, index, key, bytes, length);
}

void QEL_DeleteObject(void* object) { quill::runtime::deleteObject(object); }

}  // extern "C"
