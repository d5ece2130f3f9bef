/*
 * Checks the runtime's object store through its C interface: fields are set on a handle, read back
 * by index and compared as pairs of strings. A fixture supplies a live handle, a deleted one and a
 * foreign address; a parameterised test runs a table of bad calls on them and expects a runtime
 * failure and an unchanged live object. The handles are passed to the table's functions as
 * arguments, because lambdas without captures cannot reach the fixture.
 */
#include "runtime/qelkrnl/include/qelkrnl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "tests/support/case_table.h"
#include "tests/support/expect_failure.h"

namespace {

using quill::test::RaisesFailure;

// Copies the fields out by index. A value is built from pointer and length, so zero bytes inside
// it survive, while a key is read up to its terminating zero.
std::vector<std::pair<std::string, std::string>> fieldsOf(const void* object) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (size_t i = 0; i < QEL_FieldCount(object); ++i) {
    const char* key = nullptr;
    const char* bytes = nullptr;
    size_t length = 0;
    QEL_FieldAt(object, i, &key, &bytes, &length);
    fields.emplace_back(key, std::string(bytes, length));
  }
  return fields;
}

TEST(ObjectKernel, KeepsFieldsInOrderAndReplacesAValueInPlace) {
  void* object = QEL_NewObject();
  EXPECT_EQ(QEL_FieldCount(object), 0u);
  QEL_SetField(object, "name", "Calc", 4);
  QEL_SetField(object, "source", "a\0b", 3);
  QEL_SetField(object, "empty", nullptr, 0);
  // Setting a key again swaps its value but keeps its place: name stays ahead of source and empty.
  QEL_SetField(object, "name", "Sum", 3);

  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(fieldsOf(object), (Fields{{"name", "Sum"}, {"source", std::string("a\0b", 3)}, {"empty", ""}}));
  QEL_DeleteObject(object);
}

// A live object, a deleted one and an address that is no object.
class ObjectHandles : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so live_ already exists when deleted_ is
  // released and cannot have been given its address.
  ObjectHandles() { QEL_DeleteObject(deleted_); }
  ~ObjectHandles() override { QEL_DeleteObject(live_); }

  void* live_ = QEL_NewObject();
  void* deleted_ = QEL_NewObject();
  int notAnObject_ = 0;
};

TEST_F(ObjectHandles, OnlyTheLiveOneIsAnObject) {
  EXPECT_EQ(QEL_IsObject(live_), 1);
  EXPECT_EQ(QEL_IsObject(deleted_), 0);
  EXPECT_EQ(QEL_IsObject(&notAnObject_), 0);
  EXPECT_EQ(QEL_IsObject(nullptr), 0);
}

struct BadCall {
  const char* what;
  void (*call)(void* live, void* deleted, void* notAnObject);
};
QUILL_PRINTS_AS_ITS_WHAT(BadCall)

const BadCall kBadCalls[] = {
    {"SetField on null", [](void*, void*, void*) { QEL_SetField(nullptr, "k", "v", 1); }},
    {"SetField on foreign", [](void*, void*, void* notAnObject) { QEL_SetField(notAnObject, "k", "v", 1); }},
    {"SetField on deleted", [](void*, void* deleted, void*) { QEL_SetField(deleted, "k", "v", 1); }},
    {"SetField null key", [](void* live, void*, void*) { QEL_SetField(live, nullptr, "v", 1); }},
    {"SetField null bytes with length",
     [](void* live, void*, void*) { QEL_SetField(live, "k", nullptr, 1); }},
    {"FieldCount on foreign", [](void*, void*, void* notAnObject) { QEL_FieldCount(notAnObject); }},
    {"FieldAt past the end",
     [](void* live, void*, void*) {
       const char* key = nullptr;
       // The live object has no fields, so index 0 is already past the end.
       QEL_FieldAt(live, 0, &key, nullptr, nullptr);
     }},
    {"DeleteObject twice", [](void*, void* deleted, void*) { QEL_DeleteObject(deleted); }},
};

class RefusedCall : public ObjectHandles, public ::testing::WithParamInterface<BadCall> {};

TEST_P(RefusedCall, RaisesAndLeavesTheObjectAsItWas) {
  EXPECT_THAT([&] { GetParam().call(live_, deleted_, &notAnObject_); }, RaisesFailure(quill::kRuntimeError));
  EXPECT_EQ(QEL_FieldCount(live_), 0u) << "a refused call must not change the object";
}

INSTANTIATE_TEST_SUITE_P(Calls, RefusedCall, ::testing::ValuesIn(kBadCalls), quill::test::CaseName());

}  // namespace
