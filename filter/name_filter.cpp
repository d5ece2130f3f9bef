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
  const int code = regcomp(&compiled_->pattern, namePattern.c_str(), kCompileFlags);
  if (code == 0) return;
  char message[256];
  regerror(code, &compiled_->pattern, message, sizeof message);
  compileError_ = message;
  // PCRE2 pads the offset it names with blanks.
  compileError_.erase(compileError_.find_last_not_of(' ') + 1);
  compiled_.reset();
}

NameFilter::~NameFilter() {
  if (compiled_) regfree(&compiled_->pattern);
}

NameFilter::Match NameFilter::matchName(const char* name) const {
  if (!compiled_) return {false, false, false};
  regmatch_t slots[kMatchSlots];
  const int rc = regexec(&compiled_->pattern, name == nullptr ? "" : name, kMatchSlots, slots, kExecuteFlags);
  // PCRE2's POSIX layer reports its match limit, and lack of memory, as
  // REG_ESPACE; every other non-zero result but REG_NOMATCH is an error.
  return {rc == 0, rc != 0 && rc != REG_NOMATCH, rc == REG_ESPACE};
}

}  // namespace quill
