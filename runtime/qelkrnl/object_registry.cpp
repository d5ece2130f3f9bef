/*
 * Keeps the runtime's objects in a map from serial number to object and hands out handles computed
 * from those numbers. A handle is turned back into its number and looked up, never dereferenced,
 * so a foreign or stale pointer can be tested without touching memory. The operations on fields
 * and the deletion first go through requireObject, which raises with the operation's name when the
 * lookup fails. The registry has no lock and relies on calls coming from one thread.
 */
#include "runtime/qelkrnl/object_registry.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/failure.h"

namespace quill::runtime {
namespace {

struct Field {
  std::string key;
  std::string value;
};

struct RuntimeObject {
  std::vector<Field> fields;  // in the order the keys were first set
};

// Handles are kHandleBase plus the serial number. Above 2^47 and below 2^63
// lies no canonical x86-64 address, so no real pointer can pass for a handle.
constexpr uint64_t kHandleBase = 0x5145'4C00'0000'0000;
// Exclusive upper end: the range leaves room for the serial numbers 1 to 2^40 - 1.
constexpr uint64_t kHandleLimit = 0x5145'4D00'0000'0000;

// Gives 0 for a value outside the range, which is free for that use because serial numbers start
// at 1. The handle kHandleBase + 2 gives 2; kHandleBase itself gives 0.
uint64_t serialOf(const void* handle) noexcept {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  return value > kHandleBase && value < kHandleLimit ? value - kHandleBase : 0;
}

struct Registry {
  // Only ever grows, also when objects are deleted; reusing a number would make an old handle
  // valid again.
  uint64_t lastSerial = 0;
  std::unordered_map<uint64_t, std::unique_ptr<RuntimeObject>> objects;  // by serial number
};

// Made on first use and never destroyed, so a handle released during static
// destruction in another library still finds the registry.
Registry& registry() {
  static Registry* instance = new Registry();
  return *instance;
}

RuntimeObject* findObject(const void* object) noexcept {
  const uint64_t serial = serialOf(object);
  if (serial == 0) return nullptr;
  auto& objects = registry().objects;
  auto it = objects.find(serial);
  return it == objects.end() ? nullptr : it->second.get();
}

RuntimeObject& requireObject(const void* object, const char* operation) {
  RuntimeObject* found = findObject(object);
  if (found == nullptr) {
    raiseFailure(kRuntimeError,
                 std::string(operation) +
                     (object == nullptr ? ": null object handle" : ": not a runtime object handle"));
  }
  return *found;
}

}  // namespace

void* newObject() {
  auto object = std::make_unique<RuntimeObject>();
  Registry& reg = registry();
  const uint64_t serial = reg.lastSerial + 1;
  reg.objects.emplace(serial, std::move(object));
  // Advanced only after the insertion succeeded, so running out of memory uses up no serial
  // number.
  reg.lastSerial = serial;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(kHandleBase + serial));
}

bool isObject(const void* object) noexcept { return findObject(object) != nullptr; }

uint64_t objectSerial(const void* object) noexcept {
  const uint64_t serial = serialOf(object);
  // After three objects, the handle with number 3 gives 3 even if released, while number 5 was
  // never given and yields 0.
  return serial <= registry().lastSerial ? serial : 0;
}

void setField(void* object, const char* key, const char* bytes, size_t length) {
  RuntimeObject& target = requireObject(object, "QEL_SetField");
  if (key == nullptr) raiseFailure(kRuntimeError, "QEL_SetField: null field key");
  if (bytes == nullptr && length != 0) raiseFailure(kRuntimeError, "QEL_SetField: null value with a length");
  // Copied before any field changes, so bytes may point into this object's own old value, and a
  // failed allocation leaves the object as it was. Length 0 is handled apart because bytes may
  // then be null.
  std::string value = length == 0 ? std::string() : std::string(bytes, length);
  for (Field& field : target.fields) {
    if (field.key == key) {
      field.value = std::move(value);
      return;
    }
  }
  target.fields.push_back(Field{key, std::move(value)});
}

size_t fieldCount(const void* object) { return requireObject(object, "QEL_FieldCount").fields.size(); }

void fieldAt(const void* object, size_t index, const char** key, const char** bytes, size_t* length) {
  const RuntimeObject& source = requireObject(object, "QEL_FieldAt");
  if (index >= source.fields.size()) {
    raiseFailure(kRuntimeError, "QEL_FieldAt: no field " + std::to_string(index));
  }
  const Field& field = source.fields[index];
  // Each output may be null when the caller does not want it. A value can contain zero bytes, so
  // its end is known only from length.
  if (key != nullptr) *key = field.key.c_str();
  if (bytes != nullptr) *bytes = field.value.data();
  if (length != nullptr) *length = field.value.size();
}

void deleteObject(void* object) {
  requireObject(object, "QEL_DeleteObject");
  // Erasing the entry destroys the object and its fields through the unique_ptr, which ends the
  // life of addresses given by fieldAt.
  registry().objects.erase(serialOf(object));
}

}  // namespace quill::runtime
