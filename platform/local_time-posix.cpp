#include <cstdlib>

#include "local_time.h"

namespace quill::platform {

void pinLocalTimeZone() {
  // The C library's default zone, when TZ is unset, is this file.
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 1);
  ::tzset();
}

std::time_t localTimeToPoint(int year, int month, int day, int hour, int minute, int second) noexcept {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

}  // namespace quill::platform
