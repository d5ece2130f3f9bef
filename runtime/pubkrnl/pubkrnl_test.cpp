/*
 * Tests the exported runtime calls together with the object kernel, which makes the objects and
 * tells whether they are still live. The refused releases run as a table: each row names a kind of
 * state and a kind of object, and the fixture turns these into real pointers when the test runs.
 */
#include "runtime/pubkrnl/include/pubkrnl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "tests/support/case_table.h"
#include "tests/support/expect_failure.h"

namespace {

using quill::test::RaisesFailure;
using ::testing::HasSubstr;

TEST(RuntimeState, IsOneValueForTheWholeProcess) {
  void* state = GetGlobalL();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(GetGlobalL(), state);
  EXPECT_EQ(IsGlobalL(state), 1);
  int other = 0;
  EXPECT_EQ(IsGlobalL(&other), 0);
  EXPECT_EQ(IsGlobalL(nullptr), 0);
}

TEST(FreeObj, ReleasesTheObject) {
  void* object = QEL_NewObject();
  QEL_SetField(object, "name", "Calc", 4);
  FreeObj(GetGlobalL(), object);
  EXPECT_EQ(QEL_IsObject(object), 0);
}

// What a bad call passes: the runtime's state or an object of the test,
// null, an address that is neither, or an object released before.
enum class Handle { kNull, kForeign, kState, kObject, kReleased };

// One call that must be refused: each row has exactly one bad argument, so the other cannot be the
// cause.
struct BadRelease {
  const char* what;
  Handle state;
  Handle object;
};
QUILL_PRINTS_AS_ITS_WHAT(BadRelease)

const BadRelease kBadReleases[] = {
    {"null state", Handle::kNull, Handle::kObject},
    {"foreign state", Handle::kForeign, Handle::kObject},
    {"null object", Handle::kState, Handle::kNull},
    {"foreign object", Handle::kState, Handle::kForeign},
    {"object released before", Handle::kState, Handle::kReleased},
};

class FreeObjRefused : public ::testing::TestWithParam<BadRelease> {
 protected:
  // The member initializers below have run before this body, so released_ is already a real object
  // and becomes a stale handle here.
  FreeObjRefused() { FreeObj(GetGlobalL(), released_); }
  // Relies on object_ still being live, because FreeObj raises for a released handle and an
  // exception must not leave a destructor.
  ~FreeObjRefused() override { FreeObj(GetGlobalL(), object_); }

  void* handle(Handle which) {
    switch (which) {
      case Handle::kNull:
        return nullptr;
      case Handle::kForeign:
        return &foreign_;
      case Handle::kState:
        return GetGlobalL();
      case Handle::kObject:
        return object_;
      case Handle::kReleased:
        return released_;
    }
    return nullptr;
  }

  void* object_ = QEL_NewObject();
  void* released_ = QEL_NewObject();
  int foreign_ = 0;
};

TEST_P(FreeObjRefused, RaisesForABadStateOrHandleAndReleasesNothing) {
  EXPECT_THAT([&] { FreeObj(handle(GetParam().state), handle(GetParam().object)); },
              RaisesFailure(quill::kRuntimeError, HasSubstr("FreeObj")));
  // Matters most for the rows with a bad state, which pass object_ itself.
  EXPECT_EQ(QEL_IsObject(object_), 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, FreeObjRefused, ::testing::ValuesIn(kBadReleases), quill::test::CaseName());

}  // namespace
