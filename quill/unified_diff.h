// Unified diffs of two byte strings, line by line, with three lines of
// context, in the form git apply and patch(1) read.
#pragma once

#include <string>
#include <string_view>

namespace quill::cli {

// The hunks ("@@ -a,b +c,d @@" and their lines) that turn `before` into
// `after`; empty when they are equal. Lines end at "\n"; a last line
// without one is followed by "\ No newline at end of file". Every line of
// the result ends in "\n".
std::string unifiedHunks(std::string_view before, std::string_view after);

}  // namespace quill::cli
