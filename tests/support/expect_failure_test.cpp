/*
 * Checks RaisesFailure against callables that throw a failure, throw something else or throw
 * nothing. A table pairs each callable with a matcher, the expected verdict and a part of the
 * explanation. One parameterised test runs every row through MatchAndExplain, so a mismatch is
 * examined as a value and does not itself fail the test.
 */
#include "tests/support/expect_failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace quill::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Matcher;

struct MatcherCase {
  const char* what;
  std::function<void()> call;
  Matcher<std::function<void()>> matcher;
  bool matches;
  std::string explanation;  // a part of what the mismatch says
};
QUILL_PRINTS_AS_ITS_WHAT(MatcherCase)

std::vector<MatcherCase> matcherCases() {
  const auto runtimeError = [] { throw Failure(kRuntimeError, "Cannot write \"a\"", nullptr); };
  // Kinds are compared and printed as text, hence "RuntimeError" in the row for another kind,
  // where the quotes inside the message appear escaped. The OutOfMemory rows hold the matcher to
  // treating lack of memory as a failure with a kind of its own.
  return {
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
}

class RaisesFailureMatcher : public ::testing::TestWithParam<MatcherCase> {};

TEST_P(RaisesFailureMatcher, MatchesOnlyAFailureOfTheKindWithAMatchingMessage) {
  const MatcherCase& c = GetParam();
  ::testing::StringMatchResultListener listener;
  // The matcher calls c.call itself and catches what it throws, so even the thrown 7 does not
  // leave this line.
  EXPECT_EQ(c.matcher.MatchAndExplain(c.call, &listener), c.matches) << listener.str();
  EXPECT_THAT(listener.str(), HasSubstr(c.explanation));
}

INSTANTIATE_TEST_SUITE_P(Calls, RaisesFailureMatcher, ::testing::ValuesIn(matcherCases()), CaseName());

}  // namespace
}  // namespace quill::test
