// What a written file holds (the source bytes, exactly) and the
// modification time it carries (the entry's stamp in the 2-second grid of
// the file-date format, taken as local time).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;

struct ContentCase {
  const char* what;
  Cell source;
  std::string expected;
};

TEST(FileContent, SourceIsWrittenByteForByte) {
  std::string large;
  for (int i = 0; i < 300000; ++i) large += static_cast<char>('a' + i % 26);
  const std::vector<ContentCase> cases = {
      {"line breaks of every kind", text("one\r\ntwo\rthree\nfour\n\r"), "one\r\ntwo\rthree\nfour\n\r"},
      {"bytes above 127", text("\x80\xff\xfe caf\xc3\xa9 \xa3\xaf"), "\x80\xff\xfe caf\xc3\xa9 \xa3\xaf"},
      {"bytes above 127 stored as a blob", blob("\x81\x5c\x81\x7c\xef\xbb\xbf"),
       "\x81\x5c\x81\x7c\xef\xbb\xbf"},
      {"cut at a zero byte", blob(std::string("abc\0def", 7)), "abc"},
      {"zero byte first", blob(std::string("\0abc", 4)), ""},
      {"NULL source", null(), ""},
      {"empty source", text(""), ""},
      {"no line break at the end", text("end"), "end"},
      {"large source", text(large), large},
  };
  TempDir dir;
  std::vector<FunctionRow> rows;
  for (size_t i = 0; i < cases.size(); ++i) {
    FunctionRow row = function('F' + std::to_string(i));
    row.source = cases[i].source;
    rows.push_back(row);
  }
  writeLibrary(dir / "lib.qfl", rows);
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    std::string path = dir / ("out/F" + std::to_string(i) + ".qef");
    ASSERT_TRUE(pathExists(path));
    EXPECT_EQ(readFileBytes(path), cases[i].expected);
  }
}

TEST(FileContent, OverwrittenFileIsTruncatedToTheNewText) {
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("Calc", "short")});
  dir.makeDir("out");
  writeFileBytes(dir / "out/Calc.qef", "a much longer text that was here before");
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .stdinBytes = "Y\n"});
  ASSERT_EQ(run.exitStatus, 0) << run.describe();
  EXPECT_EQ(readFileBytes(dir / "out/Calc.qef"), "short");
}

// A stamp and the local time it must give, or none: the file keeps the
// time at which it was written.
struct DateCase {
  std::string modified;
  bool dated;
  int year, month, day, hour, minute, second;
};

TEST(FileContent, FileDatesInTwoTimeZones) {
  const std::vector<DateCase> cases = {
      {"2021-03-04 09:15:51.700", true, 2021, 3, 4, 9, 15, 50},
      {"2021-03-04 09:15:50", true, 2021, 3, 4, 9, 15, 50},
      {"2021-03-04T09:15:51", true, 2021, 3, 4, 9, 15, 50},
      {"2021-03-04 09:15:51.9996", true, 2021, 3, 4, 9, 15, 52},
      {"2021-03-04 09:15:52.9996", true, 2021, 3, 4, 9, 15, 52},
      {"2021-03-04 09:15:51.999999999", true, 2021, 3, 4, 9, 15, 52},
      {"2021-03-04 23:59:59.9999", true, 2021, 3, 5, 0, 0, 0},
      {"2021-07-04 12:00:01", true, 2021, 7, 4, 12, 0, 0},  // daylight saving time in New York
      {"2020-02-29 18:30:45.5", true, 2020, 2, 29, 18, 30, 44},
      {"1980-01-01 00:00:00", true, 1980, 1, 1, 0, 0, 0},
      {"2107-12-31 23:59:59", true, 2107, 12, 31, 23, 59, 58},
      {"1979-12-31 23:59:59", false, 0, 0, 0, 0, 0, 0},
      {"1899-12-30 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"2108-01-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
      {"9999-12-31 23:59:59", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
  };
  for (const std::string zone : {"UTC", "America/New_York"}) {
    SCOPED_TRACE("TZ=" + zone);
    TempDir dir;
    std::vector<FunctionRow> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
      rows.push_back(function('F' + std::to_string(i), "x", "", cases[i].modified));
    }
    FunctionRow undated = function("Null", "x");
    undated.modified = null();
    rows.push_back(undated);
    writeLibrary(dir / "lib.qfl", rows);

    time_t before = time(nullptr);
    RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path(), .env = {{"TZ", zone}}});
    time_t after = time(nullptr);
    ASSERT_EQ(run.exitStatus, 0) << run.describe();

    TreeSnapshot out = snapshotTree(dir / "out");
    auto expectWriteTime = [&](const std::string& file) {
      // The write time: anywhere in the run, with slack for coarse clocks.
      EXPECT_GE(out[file].mtime.tv_sec, before - 60) << file;
      EXPECT_LE(out[file].mtime.tv_sec, after + 60) << file;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
      const DateCase& c = cases[i];
      SCOPED_TRACE("modified \"" + c.modified + "\"");
      std::string file = 'F' + std::to_string(i) + ".qef";
      ASSERT_TRUE(out.count(file));
      if (c.dated) {
        // As the target's local-time conversion gives it: on Windows with
        // the daylight-saving state of today.
        time_t expected = fileDate(zone, c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(out[file].mtime.tv_sec, expected);
        EXPECT_EQ(out[file].mtime.tv_nsec, 0);
      } else {
        expectWriteTime(file);
      }
    }
    SCOPED_TRACE("modified NULL");
    expectWriteTime("Null.qef");
  }
}

}  // namespace
}  // namespace quill::e2e
