#include "platform/local_time.h"

namespace quill::platform {

// Windows converts local times with the system's own time-zone settings,
// read afresh by every conversion; there is nothing to fix.
void pinLocalTimeZone() {}

}  // namespace quill::platform
