#include <windows.h>

#include <string>
#include <string_view>

#include "common/failure.h"
#include "funcdll/library_file.h"
#include "platform/text_codec.h"

namespace quill::funcdll {
namespace {

// The lock bytes of the reader slots in the shared-memory file of a
// write-ahead log, as SQLite's own locking lays them out on Windows too:
// the lock area begins at byte 120, the five reader slots are its locks 3
// to 7.
constexpr DWORD kReaderSlotsOffset = 120 + 3;
constexpr DWORD kReaderSlotCount = 5;

[[noreturn]] void raiseCannotOpen(const char* fileName, DWORD error) {
  raiseFailure(kLibraryFileError,
               describeSystemError("open function library", fileName, static_cast<int>(error)));
}

[[noreturn]] void raiseNotRegular(const char* fileName) {
  raiseFailure(kLibraryFileError,
               "Cannot open function library \"" + std::string(fileName) + "\": not a regular file");
}

// A name that Windows resolves against the current directory of the
// current drive. One that begins with a separator ("\x", "/x", a share
// "\\server\share") or with a drive ("C:\x", and "C:x", which is relative
// to the drive's own current directory) is not: ".\" in front of it would
// name another file.
bool isRelativeToCurrentDirectory(std::wstring_view name) {
  if (name.empty()) return true;
  if (name[0] == L'\\' || name[0] == L'/') return false;
  const bool letter = (name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z');
  return !(letter && name.size() >= 2 && name[1] == L':');
}

}  // namespace

void checkLibraryFile(const char* fileName) {
  const std::wstring wide = platform::toWide(fileName);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) raiseCannotOpen(fileName, ::GetLastError());
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) raiseNotRegular(fileName);
  // Opened as SQLite opens it, so that a refusal (no permission, a file
  // another program holds without sharing it) is reported with the
  // system's reason, which SQLite words only as "unable to open database
  // file". A device name ("NUL", "COM1") passes the attribute test and
  // shows here.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) raiseCannotOpen(fileName, ::GetLastError());
  const DWORD type = ::GetFileType(file);
  ::CloseHandle(file);
  if (type != FILE_TYPE_DISK) raiseNotRegular(fileName);
}

bool WalReaderSlots::hold(const std::string& path, int waitMs) {
  release();
  // A link is not followed, and anything but a regular file counts as no
  // shared memory, as on POSIX systems.
  const HANDLE file = ::CreateFileW(platform::wideOfUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;  // no shared memory: no writer is at work
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file, &information) == 0 ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    ::CloseHandle(file);
    return true;
  }
  // Sleep(1) lasts a tick of the system clock, often 15.6 ms: the wait is
  // measured by the clock, not counted in pauses.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(waitMs > 0 ? waitMs : 0);
  for (;;) {
    OVERLAPPED where{};
    where.Offset = kReaderSlotsOffset;
    if (::LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, kReaderSlotCount, 0, &where) != 0) break;
    if (::GetLastError() != ERROR_LOCK_VIOLATION || ::GetTickCount64() >= deadline) {
      ::CloseHandle(file);
      return false;
    }
    ::Sleep(1);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

void WalReaderSlots::release() noexcept {
  // Closing the handle drops its locks.
  if (handle_ != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNoHandle;
}

SideFileKind sideFileKind(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(platform::wideOfUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SideFileKind::kNone;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return SideFileKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SideFileKind::kDirectory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return SideFileKind::kOther;
  return SideFileKind::kRegular;
}

// Opening a file never waits for another program on Windows.
void openSqliteFilesWithoutWaiting() {}

std::string sqliteFileName(const char* path) {
  std::wstring name = platform::toWide(path);
  if (isRelativeToCurrentDirectory(name)) name.insert(0, L".\\");
  return platform::utf8Of(name);
}

}  // namespace quill::funcdll
