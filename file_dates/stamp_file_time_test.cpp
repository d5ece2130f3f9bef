#include "file_dates/stamp_file_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/serial_date.h"

namespace quill {
namespace {

double stamp(int y, int mo, int d, int h, int mi, double s) {
  return encodeSerialDate(y, mo, d, h * 3600.0 + mi * 60.0 + s);
}

uint32_t dos(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<uint32_t>(d + 32 * mo + 512 * (y - 1980)) << 16 |
         static_cast<uint32_t>(s / 2 + 32 * mi + 2048 * h);
}

TEST(PackDosDateTime, RoundsToTheMillisecondThenDropsTheFraction) {
  struct Case {
    double timeStamp;
    uint32_t packed;
  } const cases[] = {
      {stamp(2021, 3, 4, 9, 15, 51.7), dos(2021, 3, 4, 9, 15, 50)},
      {stamp(2021, 3, 4, 9, 15, 51.9996), dos(2021, 3, 4, 9, 15, 52)},
      {stamp(2021, 3, 4, 9, 15, 53.9994), dos(2021, 3, 4, 9, 15, 52)},
      {stamp(2021, 12, 31, 23, 59, 59.9996), dos(2022, 1, 1, 0, 0, 0)},
      {stamp(1980, 1, 1, 0, 0, 0), dos(1980, 1, 1, 0, 0, 0)},
      {stamp(2107, 12, 31, 23, 59, 59), dos(2107, 12, 31, 23, 59, 58)},
      {stamp(1979, 12, 31, 23, 59, 59), 0},
      {stamp(2108, 1, 1, 0, 0, 0), 0},
      {0.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {1e300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(packDosDateTime(c.timeStamp), c.packed) << c.timeStamp;
}

}  // namespace
}  // namespace quill
