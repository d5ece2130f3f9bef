/*
 * Gives a file the modification time held in a serial date, passing it through the packed DOS date
 * and time. That form limits the result to the years 1980 to 2107 and to even seconds. A packed
 * value of 0 means no usable date, and the file's time is then left alone.
 */
#include "stamp_file_time.h"

#include "local_time.h"
#include "serial_date.h"

namespace quill {

uint32_t packDosDateTime(double timeStamp) noexcept {
  const std::optional<CivilTime> t = decodeSerialDate(timeStamp);
  if (!t || t->year < 1980 || t->year > 2107) return 0;
  // 15 March 2024 gives 15 + 32 * 3 + 512 * 44 = 22639. Day and month are at least 1, so a real
  // date never packs to 0.
  const uint32_t date = static_cast<uint32_t>(t->day + 32 * t->month + 512 * (t->year - 1980));
  // Halving drops the odd second: 31 is stored as 15 and comes back as 30.
  const uint32_t time = static_cast<uint32_t>(t->second / 2 + 32 * t->minute + 2048 * t->hour);
  return date << 16 | time;
}

std::optional<std::time_t> dosDateTimeToPoint(uint32_t packed) noexcept {
  if (packed == 0) return std::nullopt;
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFF;
  const std::time_t point = platform::localTimeToPoint(
      static_cast<int>(1980 + (date >> 9)), static_cast<int>(date >> 5 & 15), static_cast<int>(date & 31),
      static_cast<int>(time >> 11), static_cast<int>(time >> 5 & 63), static_cast<int>((time & 31) * 2));
  if (point == static_cast<std::time_t>(-1)) return std::nullopt;
  return point;
}

void stampFileTime(const std::string& path, double timeStamp) noexcept {
  if (const std::optional<std::time_t> point = dosDateTimeToPoint(packDosDateTime(timeStamp)))
    platform::setModificationTime(path, *point);
}

void stampFileTime(platform::OutputFile& file, double timeStamp) noexcept {
  if (const std::optional<std::time_t> point = dosDateTimeToPoint(packDosDateTime(timeStamp)))
    file.setModificationTime(*point);
}

}  // namespace quill
