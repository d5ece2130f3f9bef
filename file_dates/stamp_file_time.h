// File dates from function time stamps, at the two-second precision of the
// MS-DOS date and time format that the tool has always used.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace quill {

// The stamp packed as MS-DOS date (high half) and time (low half). The
// stamp is rounded to the nearest millisecond and its fraction of a second
// dropped. 0 for a stamp before 1980 or after 2107, for NaN, infinities and
// values outside the years 1 to 9999.
uint32_t packDosDateTime(double timeStamp) noexcept;

// Sets the last-write time of the file at the path from the stamp, the
// packed value taken as local time (platform::setModificationTime).
// Reports nothing: a file that cannot be opened or a stamp that names no
// date leaves the file as it is.
void stampFileTime(const std::string& path, double timeStamp) noexcept;

// The same for a file the caller still holds open.
void stampFileTime(platform::OutputFile& file, double timeStamp) noexcept;

}  // namespace quill
