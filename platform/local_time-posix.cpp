#include <cstdlib>
#include <ctime>

#include "platform/local_time.h"

namespace quill::platform {

void pinLocalTimeZone() {
  // The C library's default zone, when TZ is unset, is this file.
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 1);
  ::tzset();
}

}  // namespace quill::platform
