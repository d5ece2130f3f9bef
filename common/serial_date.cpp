#include "common/serial_date.h"

#include <cmath>

namespace quill {
namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

// Howard Hinnant's civil calendar algorithms, exact for every 64-bit day count.
struct Ymd {
  int64_t year;
  int month;
  int day;
};

Ymd civilFromDays(int64_t days) noexcept {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int64_t epochDays() noexcept { return daysFromCivil(1899, 12, 30); }

}  // namespace

int64_t daysFromCivil(int year, int month, int day) noexcept {
  const int64_t y = static_cast<int64_t>(year) - (month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isValidDate(int year, int month, int day) noexcept {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double encodeSerialDate(int year, int month, int day, double secondsOfDay) noexcept {
  const double days = static_cast<double>(daysFromCivil(year, month, day) - epochDays());
  const double fraction = secondsOfDay / 86400.0;
  if (days >= 0) return days + fraction;
  // Far before the epoch a fraction just short of a whole day can vanish in
  // the sum, which would then name midnight of the day before; the moment
  // meant is, to the precision of a double, the next day's midnight.
  const double serial = days - fraction;
  return serial <= days - 1.0 ? days + 1.0 : serial;
}

std::optional<CivilTime> decodeSerialDate(double serial) noexcept {
  if (!std::isfinite(serial)) return std::nullopt;
  // Beyond this the value is far outside the years 1..9999 and would
  // overflow the millisecond count.
  if (std::fabs(serial) > 4.0e6) return std::nullopt;
  const int64_t signedMs = std::llround(serial * static_cast<double>(kMillisecondsPerDay));
  int64_t days;
  int64_t msOfDay;
  if (signedMs >= 0) {
    days = signedMs / kMillisecondsPerDay;
    msOfDay = signedMs % kMillisecondsPerDay;
  } else {
    // The whole value is negative, the time of day counts forward from the
    // (negative) day: -1.25 is day -1 at 06:00. The time of day is rounded
    // on its own, so that one rounding up to midnight moves to the next
    // day, as it does for positive values.
    const double day = std::trunc(serial);
    days = static_cast<int64_t>(day);
    msOfDay = std::llround((day - serial) * static_cast<double>(kMillisecondsPerDay));
    if (msOfDay == kMillisecondsPerDay) {
      days += 1;
      msOfDay = 0;
    }
  }
  const Ymd date = civilFromDays(days + epochDays());
  if (date.year < 1 || date.year > 9999) return std::nullopt;
  CivilTime t;
  t.year = static_cast<int>(date.year);
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  return t;
}

}  // namespace quill
