/*
 * Turns a local time written as text into a serial day number in one pass: check the length and
 * separators, read the digit groups, check their ranges, then combine date and seconds of the day.
 * The length check must come first, because the later steps index fixed positions.
 */
#include "funcdll/modified_value.h"

#include <cstddef>

#include "common/serial_date.h"

namespace quill::funcdll {
namespace {

constexpr std::size_t kFixedLength = 19;  // 'YYYY-MM-DD HH:MM:SS'
constexpr std::size_t kMaxFractionDigits = 9;

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The number in text[at, at + width), or -1 when a character is no digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t width) noexcept {
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<double> parseModifiedValue(std::string_view text) noexcept {
  if (text.empty()) return 0.0;
  if (text.size() < kFixedLength) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2);
  const int minute = digitsAt(text, 14, 2);
  const int second = digitsAt(text, 17, 2);
  // A group with a non-digit came back as -1, so this also refuses signs and blanks.
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  if (!isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  double fraction = 0.0;
  if (text.size() > kFixedLength) {
    // One character goes to the point: 21 characters leave one digit, and a bare point leaves
    // none.
    const std::size_t digits = text.size() - kFixedLength - 1;
    if (text[kFixedLength] != '.' || digits == 0 || digits > kMaxFractionDigits) return std::nullopt;
    // Nine digits give at most 999999999, which fits a 32-bit int.
    const int numerator = digitsAt(text, kFixedLength + 1, digits);
    if (numerator < 0) return std::nullopt;
    double denominator = 1.0;
    // Scaling by the digit count keeps leading zeros meaningful: ".05" gives 5 / 100.
    for (std::size_t i = 0; i < digits; ++i) denominator *= 10.0;
    fraction = numerator / denominator;
  }
  const double secondsOfDay = hour * 3600.0 + minute * 60.0 + second + fraction;
  return encodeSerialDate(year, month, day, secondsOfDay);
}

}  // namespace quill::funcdll
