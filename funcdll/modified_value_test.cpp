/*
 * Checks the parser with three tables: texts with their expected serial numbers, texts that must
 * be refused, and times close to midnight. The first two look at the parser's result alone. The
 * third sends the serial number on through decodeSerialDate, so it tests that encoding and
 * decoding agree on both sides of the epoch. Each table row becomes a test of its own.
 */
#include "funcdll/modified_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/serial_date.h"
#include "tests/support/case_table.h"

namespace quill::funcdll {
namespace {

struct GoodValue {
  const char* text;
  double serial;
};

// Serial values of well-known days: 1900-01-01 is 2, 2024-01-01 is 45292.
constexpr GoodValue kGoodValues[] = {
    {"", 0.0},
    {"1899-12-30 00:00:00", 0.0},
    {"1899-12-29 06:00:00", -1.25},  // before the epoch the sign covers the whole value
    {"1900-01-01 12:00:00", 2.5},
    {"2024-01-01 00:00:00", 45292.0},
    {"2024-02-29T18:00:00", 45351.75},
    {"2024-02-29 18:00:00.5", 45351.75 + 0.5 / 86400},
    {"2000-01-01 00:00:01.123456789", 36526.0 + 1.123456789 / 86400},
    {"2000-02-29 23:59:59", 36585.0 + 86399.0 / 86400},
    {"0001-01-01 00:00:00", -693593.0},
    {"9999-12-31 23:59:59.999999999", 2958465.0 + 86399.999999999 / 86400},
};

// GoogleTest finds this through the argument's namespace; without it a failing case would be shown
// as raw bytes.
void PrintTo(const GoodValue& value, std::ostream* os) { *os << '"' << value.text << '"'; }

class GoodModifiedValue : public ::testing::TestWithParam<GoodValue> {};

TEST_P(GoodModifiedValue, GivesTheSerialDateOfAValidTime) {
  const auto serial = parseModifiedValue(GetParam().text);
  ASSERT_TRUE(serial.has_value());
  // The tolerance is in days, about 0.09 milliseconds, so the last digits of a nine-digit fraction
  // are accepted but not verified here.
  EXPECT_NEAR(*serial, GetParam().serial, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Texts, GoodModifiedValue, ::testing::ValuesIn(kGoodValues),
                         [](const ::testing::TestParamInfo<GoodValue>& info) {
                           // Test names must be unique and free of punctuation, so the text cannot
                           // serve as it stands; the index tells apart texts that look alike.
                           return test::caseName(info.param.text, info.index);
                         });

struct BadValue {
  const char* what;
  // A std::string and not a pointer, because one case ends in a zero byte. As a C string it would
  // shrink from 20 characters to a valid 19 and be accepted.
  std::string text;
};
QUILL_PRINTS_AS_ITS_WHAT(BadValue)

const BadValue kBadValues[] = {
    {"not a leap year", "2023-02-29 00:00:00"},
    {"a century, not a leap year", "1900-02-29 00:00:00"},
    {"April has 30 days", "2024-04-31 00:00:00"},
    {"month 13", "2024-13-01 00:00:00"},
    {"month 0", "2024-00-10 00:00:00"},
    {"day 0", "2024-01-00 00:00:00"},
    {"year 0", "0000-01-01 00:00:00"},
    {"hour 24", "2024-01-01 24:00:00"},
    {"minute 60", "2024-01-01 23:60:00"},
    {"a leap second", "2024-01-01 23:59:60"},
    {"no time", "2024-01-01"},
    {"no seconds", "2024-01-01 00:00"},
    {"an empty fraction", "2024-01-01 23:59:59."},
    {"ten fraction digits", "2024-01-01 23:59:59.1234567890"},
    {"a comma before the fraction", "2024-01-01 23:59:59,5"},
    {"a letter after the fraction", "2024-01-01 23:59:59.5x"},
    {"a small t", "2024-01-01t00:00:00"},
    {"slashes", "2024/01/01 00:00:00"},
    {"a one-digit month", "2024-1-01 00:00:00"},
    {"a sign in the year", "+024-01-01 00:00:00"},
    {"a blank for a digit", "2024-01-01  0:00:00"},
    {"a blank before", " 2024-01-01 00:00:00"},
    {"a blank after", "2024-01-01 00:00:00 "},
    {"a serial number", "45292"},
    {"a zero byte after", std::string("2024-01-01 00:00:00\0", 20)},
};

class BadModifiedValue : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadModifiedValue, IsRefused) { EXPECT_FALSE(parseModifiedValue(GetParam().text).has_value()); }

INSTANTIATE_TEST_SUITE_P(Texts, BadModifiedValue, ::testing::ValuesIn(kBadValues), test::CaseName());

}  // namespace
}  // namespace quill::funcdll

namespace quill::funcdll {
namespace {

// A time that rounds up to midnight belongs to the next day, before the
// epoch as after it.
struct MidnightCase {
  const char* text;
  // The civil time expected after decoding, to the millisecond.
  int year, month, day, hour, minute, second, millisecond;
};

void PrintTo(const MidnightCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

const MidnightCase kMidnightCases[] = {
    {"1899-12-29 23:59:59.9996", 1899, 12, 30, 0, 0, 0, 0},
    {"1499-12-31 23:59:59.9999", 1500, 1, 1, 0, 0, 0, 0},
    {"1500-12-31 23:59:59.9999999", 1501, 1, 1, 0, 0, 0, 0},
    {"1899-12-29 23:59:59.999", 1899, 12, 29, 23, 59, 59, 999},
    {"2021-03-04 23:59:59.9996", 2021, 3, 5, 0, 0, 0, 0},
    {"1899-12-29 06:00:00", 1899, 12, 29, 6, 0, 0, 0},
};

class RoundingToMidnight : public ::testing::TestWithParam<MidnightCase> {};

TEST_P(RoundingToMidnight, MovesToTheNextDayOnBothSidesOfTheEpoch) {
  const MidnightCase& c = GetParam();
  const std::optional<double> serial = parseModifiedValue(c.text);
  ASSERT_TRUE(serial);
  const std::optional<CivilTime> t = decodeSerialDate(*serial);
  ASSERT_TRUE(t);
  // Comparing all seven fields at once makes a failure show the whole time, which reveals a carry
  // that stopped halfway.
  EXPECT_EQ((std::vector<int>{t->year, t->month, t->day, t->hour, t->minute, t->second, t->millisecond}),
            (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond}));
}

INSTANTIATE_TEST_SUITE_P(Texts, RoundingToMidnight, ::testing::ValuesIn(kMidnightCases),
                         [](const ::testing::TestParamInfo<MidnightCase>& info) {
                           return test::caseName(info.param.text, info.index);
                         });

}  // namespace
}  // namespace quill::funcdll
