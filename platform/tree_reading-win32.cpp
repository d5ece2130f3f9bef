#include <windows.h>

#include <memory>

#include "platform/handle_io-win32.h"
#include "platform/path_rules.h"
#include "platform/text_codec.h"
#include "platform/tree_reading.h"

namespace quill::platform {
namespace {

// Closes the handle when it goes.
using HandleCloser = std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)>;

EntryKind kindOf(DWORD attributes) {
  // A symbolic link, a junction and every other reparse point are never
  // followed, whatever they point to.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return EntryKind::kRegularFile;
}

// The file time as local time, converted as the system converts it: with
// the time zone's present bias, the way the time is shown and set back.
std::optional<LocalTime> localTimeOf(const FILETIME& written) {
  FILETIME local{};
  SYSTEMTIME fields{};
  if (::FileTimeToLocalFileTime(&written, &local) == 0 || ::FileTimeToSystemTime(&local, &fields) == 0) {
    return std::nullopt;
  }
  return LocalTime{fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond};
}

// The path in the form that takes every name as it is ("\\?\C:\dir\COM1.qef"):
// the directory part made absolute as the system resolves it, the last
// level added unresolved, so that a device name there ("COM1", "nul.qef")
// names the file in that directory, not the device.
std::wstring literalPath(const std::string& path) {
  const std::wstring wide = toWide(path);
  const std::size_t cut = wide.find_last_of(L"\\/");
  const std::wstring dir = cut == std::wstring::npos ? L".\\" : wide.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  const DWORD length = ::GetFullPathNameW(dir.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD made = ::GetFullPathNameW(dir.c_str(), length, full.data(), nullptr);
  if (made == 0 || made >= length) return wide;
  full.resize(made);
  if (full.back() != L'\\') full.push_back(L'\\');
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full + name;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2) + name;
  return L"\\\\?\\" + full + name;
}

}  // namespace

DirectoryListing listDirectory(const std::string& path) {
  DirectoryListing listing;
  // An empty name would list the root of the current drive.
  if (path.empty()) {
    listing.failure = DirectoryListing::Failure::kOpen;
    listing.error = ERROR_PATH_NOT_FOUND;
    return listing;
  }
  const std::wstring pattern = toWide(joinPath(path, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Only the root of a drive has no "." and "..": an empty one matches
    // nothing at all.
    const DWORD attributes =
        error == ERROR_FILE_NOT_FOUND ? ::GetFileAttributesW(toWide(path).c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      listing.failure = DirectoryListing::Failure::kOpen;
      listing.error = static_cast<int>(error);
    }
    return listing;
  }
  const HandleCloser closer(search, ::FindClose);
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    listing.entries.push_back({toNarrow(name), kindOf(found.dwFileAttributes)});
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) {
    listing.failure = DirectoryListing::Failure::kRead;
    listing.error = static_cast<int>(error);
  }
  return listing;
}

int readRegularFile(const std::string& path, FileContent& content, std::uint64_t maxBytes) {
  const HANDLE file =
      ::CreateFileW(literalPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  const HandleCloser closer(file, ::CloseHandle);
  // A reparse point opened as itself, or a device, is no file to read.
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(file) != FILE_TYPE_DISK) return kNotARegularFile;
  if (::GetFileInformationByHandle(file, &information) == 0) return static_cast<int>(::GetLastError());
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return kNotARegularFile;
  }
  const std::uint64_t size =
      static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  if (size > maxBytes) return kOverTheLimit;
  FILETIME written{};
  if (::GetFileTime(file, nullptr, nullptr, &written) == 0) return static_cast<int>(::GetLastError());
  content.modified = localTimeOf(written);

  // What was appended since the file was measured is left out; a file
  // that shrank ends where it ends now.
  content.bytes.resize(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  while (filled < content.bytes.size()) {
    DWORD got = 0;
    DWORD error = ERROR_SUCCESS;
    if (!readSome(file, content.bytes.data() + filled, content.bytes.size() - filled, &got, &error))
      return static_cast<int>(error);
    if (got == 0) break;
    filled += got;
  }
  content.bytes.resize(filled);
  return 0;
}

}  // namespace quill::platform
