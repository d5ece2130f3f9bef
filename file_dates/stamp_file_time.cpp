/*
 * Turns a serial-date stamp into one 32-bit word and passes it to the platform, by path or through
 * an open file; both setters take a zero word as no date and do nothing.
 */
#include "file_dates/stamp_file_time.h"

#include "common/serial_date.h"

namespace quill {

uint32_t packDosDateTime(double timeStamp) noexcept {
  const std::optional<CivilTime> t = decodeSerialDate(timeStamp);
  if (!t || t->year < 1980 || t->year > 2107) return 0;
  // Day and month start at 1, so a real date never packs to 0: 1 January 1980 gives 1 + 32 = 33.
  const uint32_t date = static_cast<uint32_t>(t->day + 32 * t->month + 512 * (t->year - 1980));
  const uint32_t time = static_cast<uint32_t>(t->second / 2 + 32 * t->minute + 2048 * t->hour);
  return date << 16 | time;
}

void stampFileTime(const std::string& path, double timeStamp) noexcept {
  if (const uint32_t packed = packDosDateTime(timeStamp)) platform::setModificationTime(path, packed);
}

void stampFileTime(platform::OutputFile& file, double timeStamp) noexcept {
  if (const uint32_t packed = packDosDateTime(timeStamp)) file.setModificationTime(packed);
}

}  // namespace quill
