/*
 * Checks the packing alone, without touching a file: a table pairs stamps built by
 * encodeSerialDate with the words expected, and one parameterised test compares them exactly,
 * since a packed word leaves no room for tolerance.
 */
#include "file_dates/stamp_file_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/serial_date.h"
#include "tests/support/case_table.h"

namespace quill {
namespace {

// The seconds are a double so that a row can carry a fraction: 9:15:51.7 becomes 33351.7 seconds
// of the day.
double stamp(int y, int mo, int d, int h, int mi, double s) {
  return encodeSerialDate(y, mo, d, h * 3600.0 + mi * 60.0 + s);
}

// Repeats the bit layout with no rounding or range check, so the year must be 1980 or later.
// Halving drops an odd second: 51 and 50 both pack as 25.
uint32_t dos(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<uint32_t>(d + 32 * mo + 512 * (y - 1980)) << 16 |
         static_cast<uint32_t>(s / 2 + 32 * mi + 2048 * h);
}

struct PackCase {
  const char* what;
  double timeStamp;
  // 0 where the stamp has no date that can be packed.
  uint32_t packed;
};
QUILL_PRINTS_AS_ITS_WHAT(PackCase)

const PackCase kPackCases[] = {
    {"51.7 seconds, the fraction dropped", stamp(2021, 3, 4, 9, 15, 51.7), dos(2021, 3, 4, 9, 15, 50)},
    {"51.9996 seconds, rounded to 52", stamp(2021, 3, 4, 9, 15, 51.9996), dos(2021, 3, 4, 9, 15, 52)},
    {"53.9994 seconds, rounded to 53.999", stamp(2021, 3, 4, 9, 15, 53.9994), dos(2021, 3, 4, 9, 15, 52)},
    {"the end of a year, rounded into the next", stamp(2021, 12, 31, 23, 59, 59.9996),
     dos(2022, 1, 1, 0, 0, 0)},
    {"the first DOS date", stamp(1980, 1, 1, 0, 0, 0), dos(1980, 1, 1, 0, 0, 0)},
    {"the last DOS date", stamp(2107, 12, 31, 23, 59, 59), dos(2107, 12, 31, 23, 59, 58)},
    {"before the first DOS date", stamp(1979, 12, 31, 23, 59, 59), 0},
    {"after the last DOS date", stamp(2108, 1, 1, 0, 0, 0), 0},
    {"zero", 0.0, 0},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
    {"infinity", std::numeric_limits<double>::infinity(), 0},
    {"far past every date", 1e300, 0},
};

class PackDosDateTime : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackDosDateTime, RoundsToTheMillisecondThenDropsTheFraction) {
  EXPECT_EQ(packDosDateTime(GetParam().timeStamp), GetParam().packed);
}

INSTANTIATE_TEST_SUITE_P(Stamps, PackDosDateTime, ::testing::ValuesIn(kPackCases), test::CaseName());

}  // namespace
}  // namespace quill
