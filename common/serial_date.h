// Serial dates: days since 1899-12-30 00:00 as a double, the fraction being
// the time of day. Dates before the epoch follow the same convention as the
// libraries that write them: the sign covers the whole value, so -1.25 is
// 1899-12-29 06:00.
#pragma once

#include <cstdint>
#include <optional>

namespace quill {

struct CivilTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;
};

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before).
int64_t daysFromCivil(int year, int month, int day) noexcept;

// True for a date that exists in the proleptic Gregorian calendar, years 1..9999.
bool isValidDate(int year, int month, int day) noexcept;

// The serial value of a calendar date and a time of day given in seconds
// (0 <= secondsOfDay < 86400, fractions allowed).
double encodeSerialDate(int year, int month, int day, double secondsOfDay) noexcept;

// Rounds the serial value to the nearest millisecond and splits it. Gives
// nothing for NaN, infinities and values outside the years 1 to 9999.
std::optional<CivilTime> decodeSerialDate(double serial) noexcept;

}  // namespace quill
