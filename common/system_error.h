// The system's own words for an error code: errno values on POSIX systems,
// GetLastError values on Windows. One implementation file per platform.
#pragma once

#include <string>

namespace quill {

// The reason for the error code, as the system words it ("No such file or
// directory"), without a final period or line break.
std::string systemErrorText(int error);

}  // namespace quill
