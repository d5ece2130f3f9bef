#include "filter/name_filter.h"

#include <pcre2posix.h>

namespace quill {
namespace {

// Compile flags: REG_ICASE alone. Execution flags: the value 1, which names
// no execution option, so the name is searched from its first byte with
// "^" and "$" at its ends.
constexpr int kCompileFlags = 1;
constexpr int kExecuteFlags = 1;
constexpr size_t kMatchSlots = 128;

static_assert(REG_ICASE == kCompileFlags, "REG_ICASE must be the PCRE2 POSIX value");

}  // namespace

bool isNamePatternInForce(std::string_view namePattern) noexcept {
  return !namePattern.empty() && namePattern != "*";
}

struct NameFilter::Compiled {
  regex_t pattern{};
};

NameFilter::NameFilter(const std::string& namePattern) : compiled_(std::make_unique<Compiled>()) {
  if (regcomp(&compiled_->pattern, namePattern.c_str(), kCompileFlags) != 0) compiled_.reset();
}

NameFilter::~NameFilter() {
  if (compiled_) regfree(&compiled_->pattern);
}

bool NameFilter::matchesNamePattern(const char* name) const {
  if (!compiled_) return false;
  regmatch_t slots[kMatchSlots];
  return regexec(&compiled_->pattern, name == nullptr ? "" : name, kMatchSlots, slots, kExecuteFlags) == 0;
}

}  // namespace quill
