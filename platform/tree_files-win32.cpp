/*
 * Looks up, reads, creates and removes single tree entries through the wide Win32 calls,
 * converting each path with toWide first. A lookup goes from the attributes to an open handle and
 * then to the bytes; a missing path counts as success with kind kMissing. Failures come back as
 * GetLastError codes, picked up before another system call can replace them.
 */
#include <windows.h>

#include "platform/file_system.h"
#include "platform/handle_io-win32.h"
#include "platform/text_codec.h"
#include "platform/tree_files.h"

namespace quill::platform {
namespace {

int readOpenFile(HANDLE handle, std::string& bytes, uint64_t sizeHint) {
  bytes.clear();
  // The size only saves regrowth; the loop ends on a read of 0 bytes, not on this count.
  bytes.reserve(static_cast<std::size_t>(sizeHint));
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    DWORD error = 0;
    if (!readSome(handle, buffer, sizeof buffer, &n, &error)) return static_cast<int>(error);
    if (n == 0) return 0;
    bytes.append(buffer, n);
  }
}

}  // namespace

int readExistingFile(const std::string& path, ExistingFile& file, const KnownFile* /*known*/) {
  file = ExistingFile();
  const std::wstring wide = toWide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    return static_cast<int>(error);
  }
  // Settled before the open, since CreateFileW refuses a directory without
  // FILE_FLAG_BACKUP_SEMANTICS and would turn it into an error.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file.kind = ExistingFile::Kind::kOther;
    return 0;
  }
  // Shared for reading alone: a program writing the file meanwhile makes
  // the open fail rather than the bytes be half old and half new.
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  int error = 0;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    file.kind = ExistingFile::Kind::kOther;
  } else if (::GetFileInformationByHandle(handle, &info) == 0) {
    error = static_cast<int>(::GetLastError());
  } else {
    file.kind = ExistingFile::Kind::kRegularFile;
    // Widened before the shift, as a DWORD has only 32 bits: high 1 and low 5 give 4294967301.
    file.modifiedTime = static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                             info.ftLastWriteTime.dwLowDateTime);
    error = readOpenFile(handle, file.bytes, uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  }
  ::CloseHandle(handle);
  return error;
}

bool hasModificationTime(const ExistingFile& file, uint32_t dosDateTime) noexcept {
  const std::optional<int64_t> when = modificationTimeOf(dosDateTime);
  return when && file.modifiedTime == *when;
}

int makeDirectoryLevel(const std::string& path, bool* made) {
  if (made != nullptr) *made = false;
  const std::wstring wide = toWide(path);
  if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) {
    if (made != nullptr) *made = true;
    return 0;
  }
  // Saved at once because GetFileAttributesW may overwrite it. ERROR_ALREADY_EXISTS also comes for
  // a plain file of that name, so the attributes decide whether it counts as success.
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
  return static_cast<int>(error);
}

int removeFile(const std::string& path) {
  // The temporary wide string lives until the whole expression is done, so freeing it cannot
  // disturb the error code.
  return ::DeleteFileW(toWide(path).c_str()) != 0 ? 0 : static_cast<int>(::GetLastError());
}

int removeEmptyDirectory(const std::string& path) {
  return ::RemoveDirectoryW(toWide(path).c_str()) != 0 ? 0 : static_cast<int>(::GetLastError());
}

}  // namespace quill::platform
