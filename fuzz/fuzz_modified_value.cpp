// The modified value of a library row: any bytes may stand there. The
// parser must accept exactly what a separate, plain reading of the format
// accepts, and an accepted value must decode back to the same time within a
// millisecond.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/serial_date.h"
#include "funcdll/modified_value.h"
#include "fuzz/fuzz_check.h"

namespace {

using quill::fuzz::fail;
using quill::fuzz::shown;

constexpr int64_t kMsPerDay = 86'400'000;

struct Expected {
  int year, month, day, hour, minute, second;
  int64_t nanoseconds;  // the fraction, 0 to 999'999'999
};

bool leapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int daysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return leapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// Days from 0001-01-01, counted year by year and month by month, so that it
// shares nothing with the calendar arithmetic under test.
int64_t dayNumber(int year, int month, int day) {
  const int64_t y = year - 1;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
  return days + day - 1;
}

// 'YYYY-MM-DD HH:MM:SS' or with 'T', then nothing or '.' and 1 to 9 digits.
std::string serialText(double serial) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12f", serial);
  return text;
}

std::optional<Expected> referenceParse(std::string_view text) {
  const std::string_view pattern = "dddd-dd-dd?dd:dd:dd";
  if (text.size() < pattern.size()) return std::nullopt;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[i];
    const char p = pattern[i];
    if (p == 'd' && !(c >= '0' && c <= '9')) return std::nullopt;
    if (p == '?' && c != ' ' && c != 'T') return std::nullopt;
    if (p != 'd' && p != '?' && c != p) return std::nullopt;
  }
  auto number = [&text](size_t at, size_t width) {
    int value = 0;
    for (size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  Expected e{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2), 0};
  std::string_view fraction = text.substr(pattern.size());
  if (!fraction.empty()) {
    if (fraction.front() != '.') return std::nullopt;
    fraction.remove_prefix(1);
    if (fraction.empty() || fraction.size() > 9) return std::nullopt;
    int64_t scale = 100'000'000;
    for (const char c : fraction) {
      if (!(c >= '0' && c <= '9')) return std::nullopt;
      e.nanoseconds += (c - '0') * scale;
      scale /= 10;
    }
  }
  if (e.year < 1 || e.month < 1 || e.month > 12 || e.day < 1 || e.day > daysInMonth(e.year, e.month)) {
    return std::nullopt;
  }
  if (e.hour > 23 || e.minute > 59 || e.second > 59) return std::nullopt;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> parsed = quill::funcdll::parseModifiedValue(text);
  if (text.empty()) {
    if (!parsed || *parsed != 0.0) fail("the empty text does not give 0");
    return 0;
  }
  const std::optional<Expected> expected = referenceParse(text);
  if (parsed.has_value() != expected.has_value()) {
    fail(shown(text) +
         (parsed ? " is accepted, but is not a valid value" : " is rejected, but is a valid value"));
  }
  if (!parsed) return 0;
  if (!std::isfinite(*parsed)) fail(shown(text) + " gives a serial value that is not finite");

  const Expected& e = *expected;
  // The time to the nearest millisecond; a fraction of exactly half a
  // millisecond may go either way in a double, hence the tolerance below.
  const int64_t expectedMs = dayNumber(e.year, e.month, e.day) * kMsPerDay +
                             ((e.hour * 60 + e.minute) * 60 + e.second) * int64_t{1000} +
                             (e.nanoseconds + 500'000) / 1'000'000;
  const std::optional<quill::CivilTime> decoded = quill::decodeSerialDate(*parsed);
  if (!decoded) {
    // Rounding may carry 9999-12-31 23:59:59.9995 and later into the year
    // 10000, which has no decoded form.
    if (expectedMs + 1 >= dayNumber(9999, 12, 31) * kMsPerDay + kMsPerDay) return 0;
    fail(shown(text) + " gives the serial value " + serialText(*parsed) + ", which does not decode");
  }
  const quill::CivilTime& t = *decoded;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59 || t.millisecond > 999) {
    fail(shown(text) + " decodes to an impossible time");
  }
  const int64_t decodedMs = dayNumber(t.year, t.month, t.day) * kMsPerDay +
                            ((t.hour * 60 + t.minute) * 60 + t.second) * int64_t{1000} + t.millisecond;
  if (decodedMs - expectedMs > 1 || expectedMs - decodedMs > 1) {
    char shownTime[64];
    std::snprintf(shownTime, sizeof shownTime, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    fail(shown(text) + " decodes to " + shownTime + " (serial " + serialText(*parsed) + "), " +
         std::to_string(decodedMs - expectedMs) + " ms away");
  }
  return 0;
}
