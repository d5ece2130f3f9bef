// Running quillsep with the recording doubles of the runtime libraries in
// place of the real ones (tests/doubles): every call is logged to the file
// QUILL_CALL_LOG names, QUILL_DOUBLE_RAISE makes one raise and
// QUILL_DOUBLE_FAULT makes one fault the hard way.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"

namespace quill::e2e {

// Runs quillsep of the target's build with the doubles: on Linux they come
// first on the library path; on Windows, where the program's own directory
// comes before every other, from a copy of the program and its DLLs laid
// out beside them in a directory of the test program's own.
RunResult runQuillsepWithDoubles(const std::vector<std::string>& args, RunOptions options = {});

}  // namespace quill::e2e
