// A table of cases that runs as value-parameterized tests, one test a case,
// so that each case passes or fails on its own, and a case that cannot be
// set up here (one system's, a missing locale) is skipped alone, with its
// reason, while the others of the table run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace quill::test {

// The test name of the case at `index` of a table: the words of `what` run
// together, each with a capital ("a name one byte too long" gives
// "ANameOneByteTooLong_3"), then the index, which keeps the names of a
// table apart; a `what` without a letter or digit gives "Empty_3".
inline std::string caseName(std::string_view what, size_t index) {
  std::string name;
  bool capital = true;
  for (const char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      capital = true;
      continue;
    }
    name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    capital = false;
    if (name.size() == 60) break;
  }
  return (name.empty() ? "Empty" : name) + "_" + std::to_string(index);
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a case type with a
// `what` that says what the case is.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.what, info.index);
  }
};

// A case printed by its `what` in the messages of a failing test, where
// GoogleTest would otherwise show the case's bytes.
#define QUILL_PRINTS_AS_ITS_WHAT(Case) \
  inline void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.what << '"'; }

}  // namespace quill::test
