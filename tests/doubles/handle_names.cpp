/*
 * Turns handles into short names for the log by asking the runtime libraries to identify them, as
 * raw addresses could differ from run to run.
 */
#include "tests/doubles/handle_names.h"

#include "runtime/pubkrnl/include/pubkrnl.h"
#include "tests/doubles/qelkrnl_double.h"

namespace quill::test {

std::string objectName(const void* object) {
  if (object == nullptr) return "null";
  const uint64_t number = QuillDouble_ObjectNumber(object);
  return number == 0 ? "foreign" : "obj" + std::to_string(number);
}

std::string stateName(const void* state) {
  if (state == nullptr) return "null";
  return IsGlobalL(state) ? "state1" : "foreign";
}

}  // namespace quill::test
