/*
 * Copies strerror's text, since a later call may overwrite its buffer.
 */
#include <cstring>

#include "common/system_error.h"

namespace quill {

std::string systemErrorText(int error) { return std::strerror(error); }

}  // namespace quill
