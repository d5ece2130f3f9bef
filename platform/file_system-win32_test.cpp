/*
 * Exercises the Windows side of makeDirectory, isRegularFile, OutputFile and setModificationTime
 * against real files. Every test works in the temporary directory of its own fixture object, so
 * none sees another's files. Results are checked from outside the interface, with streams,
 * std::filesystem or direct Win32 calls. A file that an OutputFile holds has to be closed before
 * it is opened again by another route.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/failure.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "tests/support/expect_failure.h"
#include "tests/support/temp_dir.h"

namespace quill::platform {
namespace {

using test::RaisesFailure;

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { selectCodePage(); }
  std::string path(const std::string& name) const { return dir_.path() + "\\" + name; }
  test::TempDir dir_;
};

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Packs the date into the high word and the time into the low one. Seconds are stored halved, so
// an odd second is lost, and the year must not be before 1980. For 2021-03-04 09:15:50 the date is
// 4 + 96 + 20992 = 21092 and the time 25 + 480 + 18432 = 18937.
uint32_t dos(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<uint32_t>(d + 32 * mo + 512 * (y - 1980)) << 16 |
         static_cast<uint32_t>(s / 2 + 32 * mi + 2048 * h);
}

TEST_F(FileSystemTest, MakesDirectoriesAndTellsWhatItFound) {
  EXPECT_EQ(makeDirectory(path("a")), DirectoryStatus::kMade);
  EXPECT_EQ(makeDirectory(path("a")), DirectoryStatus::kExisted);
  // Nothing has made "b", so the level above "c" is what is missing.
  EXPECT_EQ(makeDirectory(path("b\\c")), DirectoryStatus::kParentMissing);
  // The system reads "/" as a separator too: the levels after the last
  // backslash are made one by one, their parent still has to exist.
  EXPECT_EQ(makeDirectory(path("s/t//u")), DirectoryStatus::kMade);
  EXPECT_TRUE(std::filesystem::is_directory(path("s\\t\\u")));
  EXPECT_EQ(makeDirectory(path("s/t")), DirectoryStatus::kExisted);
  EXPECT_EQ(makeDirectory(path("b\\c/d")), DirectoryStatus::kParentMissing);
  // A path that ends in a colon is no exception: what is above it is
  // missing, and whoever walks the levels decides what that means.
  EXPECT_EQ(makeDirectory(path("b\\x:")), DirectoryStatus::kParentMissing);
  std::ofstream(path("f")) << "x";
  // A file in the way must not pass for an existing directory.
  EXPECT_EQ(makeDirectory(path("f")), DirectoryStatus::kFailed);
  EXPECT_TRUE(isRegularFile(path("f")));
  EXPECT_FALSE(isRegularFile(path("a")));
}

TEST_F(FileSystemTest, CreatesNewOrReplacesAndIsNotShared) {
  OutputFile first;
  ASSERT_TRUE(first.createNew(path("x.qef")));
  // Nobody else opens the file while it is written.
  const std::wstring wide = toWide(path("x.qef"));
  // This open allows others to read and write, so its own share mode does not conflict with the
  // writer; it is refused because the first handle shares nothing.
  const HANDLE other = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  first.writeContent("a much longer old content");
  first.close();
  OutputFile second;
  // The first file is closed by now, so this refusal comes from the file's existence and not from
  // sharing.
  EXPECT_FALSE(second.createNew(path("x.qef")));
  OutputFile replacing;
  replacing.createOrTruncate(path("x.qef"));
  // Three bytes over the former 25: if the file were not cut, the old tail would still follow
  // "new".
  replacing.writeContent("new");
  replacing.close();
  EXPECT_EQ(contentOf(path("x.qef")), "new");
}

TEST_F(FileSystemTest, ReadOnlyFileRefusesToBeReplaced) {
  std::ofstream(path("r.qef")) << "old";
  const std::wstring wide = toWide(path("r.qef"));
  ASSERT_NE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  // Tries whether the attribute really stops this user from writing; where it does not, the
  // refusal expected below could not happen.
  const HANDLE probe = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    GTEST_SKIP() << "this user may write read-only files (wine run as root)";
  }
  OutputFile file;
  EXPECT_THAT([&] { file.createOrTruncate(path("r.qef")); }, RaisesFailure(kFileError));
  // The refusal has to come before the file is cut, so the old content must survive it.
  EXPECT_EQ(contentOf(path("r.qef")), "old");
}

TEST_F(FileSystemTest, DatesFromTheDosValueAsLocalTime) {
  // The second is even, so the packed value can come back unchanged.
  const uint32_t packed = dos(2021, 3, 4, 9, 15, 50);
  OutputFile file;
  file.createOrTruncate(path("t.qef"));
  file.setModificationTime(packed);
  file.close();
  const std::wstring wide = toWide(path("t.qef"));
  // This open shares reading only, so it would fail while a handle with write access was still
  // open.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ::GetFileTime(handle, nullptr, nullptr, &written);
  ::CloseHandle(handle);
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  // FileTimeToLocalFileTime applies the offset in force now, not the one of the date itself, so
  // the values agree only if setModificationTime converts in the same manner.
  ASSERT_NE(::FileTimeToLocalFileTime(&written, &local), 0);
  ASSERT_NE(::FileTimeToDosDateTime(&local, &date, &time), 0);
  EXPECT_EQ(static_cast<uint32_t>(date) << 16 | time, packed);
  // The path version opens the file unshared, which is why the reading handle is closed first.
  EXPECT_TRUE(setModificationTime(path("t.qef"), dos(2022, 1, 1, 0, 0, 0)));
  EXPECT_FALSE(setModificationTime(path("t.qef"), 0));
  EXPECT_FALSE(setModificationTime(path("missing.qef"), packed));
}

}  // namespace
}  // namespace quill::platform
