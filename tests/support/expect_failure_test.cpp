#include "tests/support/expect_failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Matcher;

TEST(RaisesFailure, MatchesOnlyAFailureOfTheKindWithAMatchingMessage) {
  struct Case {
    const char* what;
    std::function<void()> call;
    Matcher<std::function<void()>> matcher;
    bool matches;
    std::string explanation;  // a part of what the mismatch says
  };
  const auto runtimeError = [] { throw Failure(kRuntimeError, "Cannot write \"a\"", nullptr); };
  const std::vector<Case> cases = {
      {"the kind", runtimeError, RaisesFailure(kRuntimeError), true, ""},
      {"the kind and the message", runtimeError, RaisesFailure(kRuntimeError, "Cannot write \"a\""), true,
       ""},
      {"a part of the message", runtimeError, RaisesFailure(kRuntimeError, HasSubstr("write")), true, ""},
      {"another kind", runtimeError, RaisesFailure(kFileError), false,
       R"(("RuntimeError", "Cannot write \"a\""))"},
      {"another message", runtimeError, RaisesFailure(kRuntimeError, "Cannot read"), false, "Cannot write"},
      {"lack of memory", [] { throw OutOfMemory(nullptr); }, RaisesFailure(kOutOfMemory), true, ""},
      {"lack of memory for another kind", [] { throw OutOfMemory(nullptr); }, RaisesFailure(kRuntimeError),
       false, "OutOfMemory"},
      {"another exception", [] { throw std::runtime_error("plain"); }, RaisesFailure(kRuntimeError), false,
       "plain"},
      {"something that is no exception", [] { throw 7; }, RaisesFailure(kRuntimeError), false,
       "unknown type"},
      {"nothing raised", [] {}, RaisesFailure(kRuntimeError), false, "does not throw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::StringMatchResultListener listener;
    EXPECT_EQ(c.matcher.MatchAndExplain(c.call, &listener), c.matches) << listener.str();
    EXPECT_THAT(listener.str(), HasSubstr(c.explanation));
  }
}

}  // namespace
}  // namespace quill::test
