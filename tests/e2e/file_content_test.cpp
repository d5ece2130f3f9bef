// What a written file holds (the source bytes, exactly) and the
// modification time it carries (the entry's stamp in the 2-second grid of
// the file-date format, taken as local time).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <tuple>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

// The stored cell and the bytes its file must hold are given separately because they can differ:
// text ends at the first zero byte, and NULL gives an empty file.
struct ContentCase {
  const char* what;
  Cell source;
  std::string expected;
};
QUILL_PRINTS_AS_ITS_WHAT(ContentCase)

std::string largeSource() {
  std::string large;
  // The letters repeat every 26 bytes, which divides no power of two, so a lost or doubled block
  // shifts what follows. Dropping 4096 bytes, for example, moves the letters by 14.
  for (int i = 0; i < 300000; ++i) large += static_cast<char>('a' + i % 26);
  return large;
}

// Rows with a zero byte pass an explicit length, since a string built from the bare literal would
// stop at that byte and the cell would never hold the rest. The length must match the literal:
// "abc\0def" is 7 bytes, of which 3 are expected back.
const ContentCase kContentCases[] = {
    {"line breaks of every kind", text("one\r\ntwo\rthree\nfour\n\r"), "one\r\ntwo\rthree\nfour\n\r"},
    {"bytes above 127", text("\x80\xff\xfe caf\xc3\xa9 \xa3\xaf"), "\x80\xff\xfe caf\xc3\xa9 \xa3\xaf"},
    {"bytes above 127 stored as a blob", blob("\x81\x5c\x81\x7c\xef\xbb\xbf"),
     "\x81\x5c\x81\x7c\xef\xbb\xbf"},
    {"cut at a zero byte", blob(std::string("abc\0def", 7)), "abc"},
    {"zero byte first", blob(std::string("\0abc", 4)), ""},
    {"NULL source", null(), ""},
    {"empty source", text(""), ""},
    {"no line break at the end", text("end"), "end"},
    {"large source", text(largeSource()), largeSource()},
};

class FileContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FileContent, SourceIsWrittenByteForByte) {
  TempDir dir;
  FunctionRow row = function("F");
  // The cell replaces the row's source directly so that NULL and blobs can be stored as well as
  // text.
  row.source = GetParam().source;
  writeLibrary(dir / "lib.qfl", {row});
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  const std::string path = dir / "out/F.qef";
  // Several rows expect no bytes at all, so the file's existence is checked separately from its
  // content.
  ASSERT_TRUE(pathExists(path));
  EXPECT_EQ(readFileBytes(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, FileContent, ::testing::ValuesIn(kContentCases), test::CaseName());

TEST(OverwrittenFile, IsTruncatedToTheNewText) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "short")});
  dir.makeDir("out");
  // The old text is 39 bytes and the new one 5, so a write that did not truncate would leave 34
  // old bytes behind "short".
  writeFileBytes(dir / "out/Calc.qef", "a much longer text that was here before");
  // The target already exists, so the run asks before overwriting; "Y" lets it go on.
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = "Y\n"});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), "short");
}

// A stamp and the local time it must give, or none: the file keeps the
// time at which it was written.
struct DateCase {
  const char* what;
  Cell modified;
  // When false, the six numbers below are not read and stay zero in the table.
  bool dated;
  int year, month, day, hour, minute, second;
};

const DateCase kDateCases[] = {
    {"fraction dropped", text("2021-03-04 09:15:51.700"), true, 2021, 3, 4, 9, 15, 50},
    {"on the grid", text("2021-03-04 09:15:50"), true, 2021, 3, 4, 9, 15, 50},
    {"with a T", text("2021-03-04T09:15:51"), true, 2021, 3, 4, 9, 15, 50},
    {"rounded up to the next second", text("2021-03-04 09:15:51.9996"), true, 2021, 3, 4, 9, 15, 52},
    {"rounded up onto an even second", text("2021-03-04 09:15:52.9996"), true, 2021, 3, 4, 9, 15, 52},
    {"nine fraction digits", text("2021-03-04 09:15:51.999999999"), true, 2021, 3, 4, 9, 15, 52},
    {"rounded into the next day", text("2021-03-04 23:59:59.9999"), true, 2021, 3, 5, 0, 0, 0},
    {"daylight saving time in New York", text("2021-07-04 12:00:01"), true, 2021, 7, 4, 12, 0, 0},
    {"a leap day", text("2020-02-29 18:30:45.5"), true, 2020, 2, 29, 18, 30, 44},
    {"the first file date", text("1980-01-01 00:00:00"), true, 1980, 1, 1, 0, 0, 0},
    {"the last file date", text("2107-12-31 23:59:59"), true, 2107, 12, 31, 23, 59, 58},
    {"before the first file date", text("1979-12-31 23:59:59"), false, 0, 0, 0, 0, 0, 0},
    {"serial date zero", text("1899-12-30 00:00:00"), false, 0, 0, 0, 0, 0, 0},
    {"after the last file date", text("2108-01-01 00:00:00"), false, 0, 0, 0, 0, 0, 0},
    {"the last day of year 9999", text("9999-12-31 23:59:59"), false, 0, 0, 0, 0, 0, 0},
    {"empty", text(""), false, 0, 0, 0, 0, 0, 0},
    {"NULL", null(), false, 0, 0, 0, 0, 0, 0},
};

QUILL_PRINTS_AS_ITS_WHAT(DateCase)

using DateInZone = std::tuple<std::string, DateCase>;

class FileDate : public ::testing::TestWithParam<DateInZone> {};

TEST_P(FileDate, IsTheStampAsLocalTimeOrTheTimeOfWriting) {
  const auto& [zone, c] = GetParam();
  TempDir dir;
  FunctionRow row = function("F", "x");
  row.modified = c.modified;
  writeLibrary(dir / "lib.qfl", {row});

  // These two readings bracket the run, giving the range for files that carry no stamp.
  const time_t before = time(nullptr);
  // The zone is set for the child process; the expected time is worked out from the same zone name
  // passed to fileDate.
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .env = {{"TZ", zone}}});
  const time_t after = time(nullptr);
  ASSERT_EQ(run.exitStatus, 0) << run.describe();

  TreeSnapshot out = snapshotTree(dir / "out");
  ASSERT_TRUE(out.count("F.qef"));
  const timespec written = out["F.qef"].mtime;
  if (c.dated) {
    // As the target's local-time conversion gives it: on Windows with the
    // daylight-saving state of today.
    EXPECT_EQ(written.tv_sec, fileDate(zone, c.year, c.month, c.day, c.hour, c.minute, c.second));
    // The grid has whole even seconds, so no fraction may remain, even where the stamp had one.
    EXPECT_EQ(written.tv_nsec, 0);
  } else {
    // The write time: anywhere in the run, with slack for coarse clocks.
    EXPECT_GE(written.tv_sec, before - 60);
    EXPECT_LE(written.tv_sec, after + 60);
  }
}

// Each stamp runs in both zones, so a conversion that ignored TZ would fail in at least one of
// them.
INSTANTIATE_TEST_SUITE_P(TwoTimeZones, FileDate,
                         ::testing::Combine(::testing::Values("UTC", "America/New_York"),
                                            ::testing::ValuesIn(kDateCases)),
                         [](const ::testing::TestParamInfo<DateInZone>& info) {
                           // Test names may hold only letters, digits and underscores, while zones
                           // and titles contain slashes and spaces, hence the conversion. The zone
                           // is included to tell the two runs of one row apart.
                           return test::caseName(std::get<0>(info.param) + " " + std::get<1>(info.param).what,
                                                 info.index);
                         });

}  // namespace
}  // namespace quill::e2e
