// A matcher for the failures that the tool and its component libraries
// raise: a callable matches when calling it raises a quill failure
// (quill::Failure or quill::OutOfMemory) of the given kind whose message
// matches. Any other exception, or none, is a mismatch, and the
// explanation says which it was.
//
//   EXPECT_THAT([&] { FreeObj(state, nullptr); }, RaisesFailure(kRuntimeError, HasSubstr("FreeObj")));
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <utility>

#include "common/failure.h"

namespace quill::test {

// A mismatch shows the kind and the message that were raised.
inline auto RaisesFailure(const char* kind,
                          const ::testing::Matcher<const std::string&>& message = ::testing::_) {
  return ::testing::Throws<FailureInfo>(::testing::ResultOf(
      "(kind, message)",
      [](const FailureInfo& failure) {
        return std::pair<std::string, std::string>(failure.kind(), failure.message());
      },
      ::testing::Pair(std::string(kind), message)));
}

}  // namespace quill::test
