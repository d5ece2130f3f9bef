// Local time: the environment's time zone, with daylight saving as the
// zone has it at the moment in question.
#pragma once

#include <ctime>

namespace quill::platform {

// Fixes the zone for the rest of the run. Without TZ the C library would
// look at the system's zone file again for every conversion; naming that
// same file once spares the look and keeps the zone. Call once at start.
void pinLocalTimeZone();

// The local time given by its fields as a point in time. Gives -1 when
// there is none.
std::time_t localTimeToPoint(int year, int month, int day, int hour, int minute, int second) noexcept;

}  // namespace quill::platform
