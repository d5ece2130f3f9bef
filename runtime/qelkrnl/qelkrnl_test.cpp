#include "runtime/qelkrnl/include/qelkrnl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "tests/support/expect_failure.h"

namespace {

using quill::test::RaisesFailure;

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
  QEL_SetField(object, "name", "Sum", 3);

  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(fieldsOf(object), (Fields{{"name", "Sum"}, {"source", std::string("a\0b", 3)}, {"empty", ""}}));
  QEL_DeleteObject(object);
}

TEST(ObjectKernel, RaisesForHandlesItDidNotMakeAndForBadArguments) {
  void* deleted = QEL_NewObject();
  QEL_DeleteObject(deleted);
  void* live = QEL_NewObject();
  int notAnObject = 0;
  EXPECT_EQ(QEL_IsObject(live), 1);
  EXPECT_EQ(QEL_IsObject(deleted), 0);
  EXPECT_EQ(QEL_IsObject(&notAnObject), 0);
  EXPECT_EQ(QEL_IsObject(nullptr), 0);

  const char* key = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"SetField on null", [] { QEL_SetField(nullptr, "k", "v", 1); }},
      {"SetField on foreign", [&] { QEL_SetField(&notAnObject, "k", "v", 1); }},
      {"SetField on deleted", [&] { QEL_SetField(deleted, "k", "v", 1); }},
      {"SetField null key", [&] { QEL_SetField(live, nullptr, "v", 1); }},
      {"SetField null bytes with length", [&] { QEL_SetField(live, "k", nullptr, 1); }},
      {"FieldCount on foreign", [&] { QEL_FieldCount(&notAnObject); }},
      {"FieldAt past the end", [&] { QEL_FieldAt(live, 0, &key, nullptr, nullptr); }},
      {"DeleteObject twice", [&] { QEL_DeleteObject(deleted); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    EXPECT_THAT(call, RaisesFailure(quill::kRuntimeError));
  }
  EXPECT_EQ(QEL_FieldCount(live), 0u) << "a refused call must not change the object";
  QEL_DeleteObject(live);
}

}  // namespace
