// One library moved between a Linux and a Windows machine gives the same
// tree: the Linux build and the Windows build extract the same libraries
// (with "d" and "o"; in UTF-8 against code page 1252, in GBK against code
// page 936; with time stamps across the limits of the file dates) into the
// same names, the same ".qef" bytes, byte-identical ".stm" files and the
// same dates. wine shows the names the Windows build makes as UTF-8.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>

#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/target_platform.h"
#include "tests/e2e/tree_snapshot.h"
#include "tests/support/case_table.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::ElementsAreArray;

// The time stamps: dated on both, and out of the file dates' years, which
// leave the file with its time of writing.
std::vector<FunctionRow> rowsWith(const std::vector<std::pair<std::string, std::string>>& namesAndGroups) {
  const char* const stamps[] = {"1980-01-01 00:00:00", "2107-12-31 23:59:59", "2021-03-04 09:15:51.700",
                                "1979-12-31 23:59:59", "2108-01-01 00:00:00"};
  std::vector<FunctionRow> rows;
  size_t i = 0;
  for (const auto& [name, group] : namesAndGroups) {
    rows.push_back(function(name, "source of " + name + "\r\n", group, stamps[i++ % std::size(stamps)]));
  }
  return rows;
}

// A name of the Linux tree in `codeSet` turned into UTF-8, as wine shows
// the Windows names.
std::string toUtf8(const std::string& bytes, const char* codeSet) {
  const iconv_t converter = ::iconv_open("UTF-8", codeSet);
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t outLeft = out.size();
  const size_t done = ::iconv(converter, &in, &inLeft, &to, &outLeft);
  ::iconv_close(converter);
  if (done == static_cast<size_t>(-1)) throw std::runtime_error("iconv: " + bytes);
  out.resize(out.size() - outLeft);
  return out;
}

struct Pairing {
  const char* what;
  std::vector<std::pair<std::string, std::string>> functions;  // name, group path, as stored
  const char* linuxLocale;  // LC_ALL of the Linux run; its code set names the tree's bytes
  const char* linuxCodeSet;
  const char* windowsLocale;  // LC_ALL of the wine run, which picks the ANSI code page; empty: 1252
};
QUILL_PRINTS_AS_ITS_WHAT(Pairing)

const Pairing kPairings[] = {
    {"UTF-8 against code page 1252",
     {{"Calc", "Math"},
      {"Sine", "Math;Trig"},
      {"Parse", "Config;Key Value"},
      {"Main", ""},
      {"Old", "Legacy"}},
     "C.UTF-8",
     "UTF-8",
     ""},
    {"GBK against code page 936",
     {{"\xb2\xe2\xca\xd4", "\xca\xfd\xd1\xa7"},  // 测试 in 数学
      {"Sine", "\xca\xfd\xd1\xa7;I/O"},          // the solidus as its look-alike A3 AF
      {"Pipe", "a|b"},
      {"Trail", "\x81\x5c;\x81\x7c"},  // characters whose trail bytes are "\" and "|"
      {"Old", "Legacy"}},
     "zh_CN.GBK",
     "GBK",
     "zh_CN.UTF-8"},
};

// The locales made for the runs ("zh_CN.GBK"); the others are the C
// library's own.
bool isMadeLocale(const std::string& locale) { return locale.rfind("zh_CN.", 0) == 0; }

const MadeLocale& madeLocaleNamed(const std::string& locale) { return madeLocale("zh_CN", locale.substr(6)); }

class CrossPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    QUILL_ONLY_ON(System::kWindows, "a Windows build to compare the Linux build with");
  }

  // A run in the locale named ("zh_CN.GBK", "C.UTF-8"), made unless it is
  // one of the C library's own; empty: the base environment's.
  static RunOptions inLocale(const TempDir& dir, const std::string& locale) {
    RunOptions options{.cwd = dir.path()};
    if (isMadeLocale(locale)) {
      options.env = madeLocaleNamed(locale).env;
    } else if (!locale.empty()) {
      options.env = {{"LC_ALL", locale}};
    }
    return options;
  }

  // Empty when the locale named is the C library's own or could be made,
  // else why not.
  static std::string unavailable(const std::string& locale) {
    return isMadeLocale(locale) ? madeLocaleNamed(locale).unavailable : std::string();
  }
};

class BothBuilds : public CrossPlatform, public ::testing::WithParamInterface<Pairing> {};

TEST_P(BothBuilds, GiveTheSameTree) {
  const Pairing& p = GetParam();
  for (const char* locale : {p.linuxLocale, p.windowsLocale}) {
    if (const std::string why = unavailable(locale); !why.empty()) GTEST_SKIP() << why;
  }
  TempDir dir;
  writeLibrary(dir / "lib.qfl", rowsWith(p.functions));
  const RunResult onWindows = runQuillsep({"lib.qfl", "windows", "*", "/do"}, inLocale(dir, p.windowsLocale));
  ASSERT_EQ(onWindows.exitStatus, 0) << onWindows.describe();
  RunOptions linuxOptions = inLocale(dir, p.linuxLocale);
  const RunResult onLinux = runProcess(QUILL_LINUX_QUILLSEP, {"lib.qfl", "linux", "*", "/do"}, linuxOptions);
  ASSERT_EQ(onLinux.exitStatus, 0) << onLinux.describe();

  TreeSnapshot fromLinux;
  for (const auto& [path, node] : snapshotTree(dir / "linux")) fromLinux[toUtf8(path, p.linuxCodeSet)] = node;
  const TreeSnapshot fromWindows = snapshotTree(dir / "windows");
  // A ".qef" and a ".stm" file for every function, so that equal trees
  // cannot be two empty ones.
  const auto files = std::count_if(fromLinux.begin(), fromLinux.end(),
                                   [](const auto& entry) { return !entry.second.isDirectory; });
  ASSERT_EQ(static_cast<size_t>(files), 2 * p.functions.size());
  ASSERT_THAT(treePaths(fromWindows), ElementsAreArray(treePaths(fromLinux)));
  for (const auto& [path, node] : fromLinux) {
    if (node.isDirectory) continue;
    const TreeNode& other = fromWindows.at(path);
    EXPECT_EQ(other.bytes, node.bytes) << path;
  }
  // The dated files carry the same second; those outside the years of
  // the file dates keep their time of writing on both.
  std::map<std::string, bool> datedByName;
  for (size_t i = 0; i < p.functions.size(); ++i)
    datedByName[toUtf8(p.functions[i].first, p.linuxCodeSet)] = i % 5 < 3;
  for (const auto& [path, node] : fromLinux) {
    if (node.isDirectory) continue;
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find(".qef"));
    ASSERT_EQ(datedByName.count(name), 1u) << path;
    const time_t linuxTime = node.mtime.tv_sec;
    const time_t windowsTime = fromWindows.at(path).mtime.tv_sec;
    if (datedByName[name]) {
      EXPECT_EQ(windowsTime, linuxTime) << path;
    } else {
      EXPECT_GT(linuxTime, std::time(nullptr) - 3600) << path << " keeps its time of writing";
      EXPECT_GT(windowsTime, std::time(nullptr) - 3600) << path << " keeps its time of writing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CrossPlatform, BothBuilds, ::testing::ValuesIn(kPairings), test::CaseName());

// The library of the README's own example, in code page 936, whose
// look-alikes survive the way back to 8-bit text: the lines the Windows
// build prints, and the tree the Linux build writes from it in UTF-8.
TEST_F(CrossPlatform, ReadmeExampleInCodePage936GivesTheLinuxTree) {
  if (const std::string why = unavailable("zh_CN.UTF-8"); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  FunctionRow readLine = function("ReadLine", "func ReadLine(s) return Stream.ReadLine(s) end\n", "I/O");
  readLine.modified = null();
  writeLibrary(
      dir / "lib.qfl",
      {function("Calc", "func Calc(a, b)\n    return a + b\nend\n", "Math", "2021-03-04 09:15:51.700"),
       function("Sine", "func Sine(x) return Math.Sin(x) end\n", "Math;Trig", "2021-03-04T10:00:00"),
       readLine});
  const RunResult windows = runQuillsep({"lib.qfl", "out", "*", "/do"}, inLocale(dir, "zh_CN.UTF-8"));
  EXPECT_EQ(windows.exitStatus, 0) << windows.describe();
  // U+FF0F FULLWIDTH SOLIDUS is A3 AF in code page 936.
  EXPECT_EQ(windows.out,
            "Extract function: out\\Math\\Calc.qef\r\n"
            "Extract function: out\\Math\\Trig\\Sine.qef\r\n"
            "Extract function: out\\I\xA3\xAFO\\ReadLine.qef\r\n");
  EXPECT_EQ(windows.err, "");

  const RunResult onLinux =
      runProcess(QUILL_LINUX_QUILLSEP, {"lib.qfl", "linux", "*", "/do"}, {.cwd = dir.path()});
  ASSERT_EQ(onLinux.exitStatus, 0) << onLinux.describe();
  const TreeSnapshot fromWindows = snapshotTree(dir / "out");
  const TreeSnapshot fromLinux = snapshotTree(dir / "linux");
  ASSERT_EQ(fromLinux.count("I\xEF\xBC\x8FO/ReadLine.qef.stm"), 1u);
  EXPECT_THAT(treePaths(fromWindows), ElementsAreArray(treePaths(fromLinux)));
  for (const auto& [path, node] : fromLinux) {
    if (fromWindows.count(path) == 0 || node.isDirectory) continue;
    EXPECT_EQ(fromWindows.at(path).bytes, node.bytes) << path;
    // The function without a time stamp keeps the time of writing.
    if (path.rfind("I\xEF\xBC\x8FO/", 0) != 0) {
      EXPECT_EQ(fromWindows.at(path).mtime.tv_sec, node.mtime.tv_sec) << path;
    }
  }
}

}  // namespace
}  // namespace quill::e2e
