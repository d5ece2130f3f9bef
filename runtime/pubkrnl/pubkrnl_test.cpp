#include "runtime/pubkrnl/include/pubkrnl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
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

TEST(FreeObj, RaisesForABadStateOrHandleAndReleasesNothing) {
  void* object = QEL_NewObject();
  void* released = QEL_NewObject();
  FreeObj(GetGlobalL(), released);
  int foreign = 0;

  struct Case {
    const char* what;
    void* state;
    void* object;
  };
  const std::vector<Case> cases = {
      {"null state", nullptr, object},
      {"foreign state", &foreign, object},
      {"null object", GetGlobalL(), nullptr},
      {"foreign object", GetGlobalL(), &foreign},
      {"object released before", GetGlobalL(), released},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT([&] { FreeObj(c.state, c.object); },
                RaisesFailure(quill::kRuntimeError, HasSubstr("FreeObj")));
    EXPECT_EQ(QEL_IsObject(object), 1);
  }
  FreeObj(GetGlobalL(), object);
}

}  // namespace
