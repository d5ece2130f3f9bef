// The names under which the doubles log handles: objN for objects (see
// QuillDouble_ObjectNumber), state1 for the runtime state, null for a null
// address and foreign for any other value.
#pragma once

#include <string>

namespace quill::test {

std::string objectName(const void* object);
std::string stateName(const void* state);

}  // namespace quill::test
