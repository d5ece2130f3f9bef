// Local time: the time zone in which the time stamps of a library and the
// dates of files are read. One implementation file per platform.
#pragma once

namespace quill::platform {

// Fixes the zone for the rest of the run. On POSIX systems, without TZ the
// C library would look at the system's zone file again for every
// conversion; naming that same file once spares the look and keeps the
// zone. Windows converts with its own settings. Call once at start.
void pinLocalTimeZone();

}  // namespace quill::platform
