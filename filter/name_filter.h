// Whether a function name matches the user's pattern: a Perl-compatible
// regular expression, case-insensitive, found anywhere in the name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quill {

// True when the pattern selects names at all: it is neither empty nor
// exactly "*" (compared byte for byte, so "**" or " *" are patterns).
bool isNamePatternInForce(std::string_view namePattern) noexcept;

// The pattern, compiled once for the whole run. A pattern that does not
// compile matches no name and says nothing about it.
class NameFilter {
 public:
  explicit NameFilter(const std::string& namePattern);
  ~NameFilter();
  NameFilter(const NameFilter&) = delete;
  NameFilter& operator=(const NameFilter&) = delete;

  // True when the pattern matches some part of the name (8-bit text, up to
  // its first zero). An error of the match counts as no match. One thread
  // at a time, also for matchName: the compiled pattern keeps the state of
  // a match in itself.
  bool matchesNamePattern(const char* name) const { return matchName(name).matches; }

  // The same, telling a failed match from no match: matches is true exactly
  // when the library found a match; matchFailed is set when it gave up
  // instead (its match limit hit, say), so that the name was not judged.
  struct Match {
    bool matches;
    bool matchFailed;
    bool hitMatchLimit;  // the failure was the library's match limit (or lack of memory)
  };
  Match matchName(const char* name) const;

  // Empty when the pattern compiled; otherwise the library's own words for
  // why not (regerror), for a program that reports a bad pattern.
  const std::string& compileError() const noexcept { return compileError_; }

 private:
  // The library's record stays out of this header: its names clash with
  // those of the C library's own regex header.
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;  // null when the pattern did not compile
  std::string compileError_;
};

}  // namespace quill
