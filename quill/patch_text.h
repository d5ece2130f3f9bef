// The patch that `quill diff --patch` writes after its status lines: one
// git-style file diff per changed, added or deleted file, library as "a",
// tree as "b", which git apply applies to the tree to make it the library's
// (with -R) or which shows the tree's changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill::cli {

// The diff of one file; a side that has no file is nothing ("/dev/null").
// path has "/" between its levels. A side holding a zero byte makes it
// "Binary files ... differ", as git has it.
std::string fileDiff(std::string_view path, std::optional<std::string_view> library,
                     std::optional<std::string_view> tree);

// A path as git writes it in a patch: as it is, or in double quotes with
// C escapes when it holds a quote, a backslash or a control character.
std::string gitQuotedPath(std::string_view path);

}  // namespace quill::cli
