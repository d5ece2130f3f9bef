#include "platform/tree_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace quill::platform {
namespace {

// Where the system keeps the time of a file's last change of status, a
// file that is as known is settled without reading it.
#ifdef _WIN32
constexpr bool kSettlesWithoutReading = false;
#else
constexpr bool kSettlesWithoutReading = true;
#endif

struct KnownCase {
  const char* what;
  int64_t sizeOff;       // added to the file's real size
  int64_t modifiedOff;   // added to its real modification time
  int64_t changedAfter;  // changedBefore lies this far after the change time
  bool unread;
  friend void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.what; }
};

class KnownFileLook : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownFileLook, ReadsAFileUnlessItIsAsKnownAndUnchangedSince) {
  const KnownCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir / "calc.qef";
  std::ofstream(path, std::ios::binary) << "text";
  ExistingFile first;
  ASSERT_EQ(readExistingFile(path, first), 0);
  ASSERT_EQ(first.bytes, "text");
  // The change time follows the modification time of a file just written:
  // a moment a second after it lies after both.
  constexpr int64_t kSecond = 1000000000;
  const KnownFile known{4 + c.sizeOff, first.modifiedTime + c.modifiedOff,
                        first.modifiedTime + kSecond + c.changedAfter};
  ExistingFile again;
  ASSERT_EQ(readExistingFile(path, again, &known), 0);
  EXPECT_EQ(again.kind, ExistingFile::Kind::kRegularFile);
  EXPECT_EQ(again.modifiedTime, first.modifiedTime);
  const bool unread = c.unread && kSettlesWithoutReading;
  EXPECT_EQ(again.unread, unread);
  EXPECT_EQ(again.bytes, unread ? "" : "text");
}

const KnownCase kKnownCases[] = {
    {"as known", 0, 0, 0, true},
    {"another size", 1, 0, 0, false},
    {"another date", 0, 1, 0, false},
    {"changed since", 0, 0, -10 * 1000000000LL, false},
};

INSTANTIATE_TEST_SUITE_P(TreeFiles, KnownFileLook, ::testing::ValuesIn(kKnownCases),
                         [](const ::testing::TestParamInfo<KnownCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(TreeFiles, AMissingFileOrADirectoryIsNeverTakenAsKnown) {
  test::TempDir dir;
  const KnownFile known{0, 0, INT64_MAX};
  ExistingFile file;
  ASSERT_EQ(readExistingFile(dir / "missing.qef", file, &known), 0);
  EXPECT_EQ(file.kind, ExistingFile::Kind::kMissing);
  ASSERT_EQ(readExistingFile(dir.path(), file, &known), 0);
  EXPECT_EQ(file.kind, ExistingFile::Kind::kOther);
  EXPECT_FALSE(file.unread);
}

}  // namespace
}  // namespace quill::platform
