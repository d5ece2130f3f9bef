#include <windows.h>

#include <cstring>

#include "common/failure.h"
#include "platform/file_system.h"
#include "platform/handle_io-win32.h"
#include "platform/text_codec.h"

namespace quill::platform {
namespace {

std::wstring widePath(const std::string& path) { return toWide(path); }

[[noreturn]] void raiseFileError(const char* what, const std::string& path, DWORD error) {
  raiseFailure(kFileError, describeSystemError(what, path, static_cast<int>(error)));
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The packed MS-DOS date and time as a file time, taking it as local time
// the way the system converts local file times.
bool dosToFileTime(uint32_t packed, FILETIME* utc) {
  FILETIME local{};
  return ::DosDateTimeToFileTime(static_cast<WORD>(packed >> 16), static_cast<WORD>(packed & 0xFFFF),
                                 &local) != 0 &&
         ::LocalFileTimeToFileTime(&local, utc) != 0;
}

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

DirectoryStatus makeWideDirectory(const std::wstring& wide) {
  if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return DirectoryStatus::kMade;
  DWORD error = ::GetLastError();
  // The level is what follows the last backslash, but the system reads a
  // "/" as a separator too (code page 1252 gives one back for the
  // look-alike of a group "A/B"): the levels such a slash ends are made
  // first.
  const size_t slash = wide.find_last_of(L'/');
  const size_t backslash = wide.find_last_of(L'\\');
  if (error == ERROR_PATH_NOT_FOUND && slash != std::wstring::npos &&
      (backslash == std::wstring::npos || slash > backslash)) {
    const DirectoryStatus above = makeWideDirectory(wide.substr(0, slash));
    if (above != DirectoryStatus::kMade && above != DirectoryStatus::kExisted) return above;
    if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return DirectoryStatus::kMade;
    error = ::GetLastError();
  }
  if (error == ERROR_PATH_NOT_FOUND) return DirectoryStatus::kParentMissing;
  if (error == ERROR_ALREADY_EXISTS && isDirectory(wide)) return DirectoryStatus::kExisted;
  // A drive root ("C:\") cannot be made and exists as a directory.
  if (error == ERROR_ACCESS_DENIED && isDirectory(wide)) return DirectoryStatus::kExisted;
  return DirectoryStatus::kFailed;
}

// True when the open file holds exactly the content's bytes, no more and no
// fewer. A hidden or system file counts as different: replacing it is
// refused, and the creation that follows raises that failure. A read that
// fails counts as a difference too.
bool holdsExactly(HANDLE handle, std::string_view content) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return false;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY)) !=
      0)
    return false;
  const std::uint64_t size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  if (size != content.size()) return false;
  char buffer[16384];
  while (!content.empty()) {
    const DWORD want =
        content.size() < sizeof buffer ? static_cast<DWORD>(content.size()) : DWORD{sizeof buffer};
    DWORD got = 0;
    if (::ReadFile(handle, buffer, want, &got, nullptr) == 0 || got == 0) return false;
    if (std::memcmp(buffer, content.data(), got) != 0) return false;
    content.remove_prefix(got);
  }
  return true;
}

}  // namespace

DirectoryStatus makeDirectory(const std::string& path) { return makeWideDirectory(widePath(path)); }

bool isRegularFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool pathExists(const std::string& path) {
  return ::GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

OutputFile::~OutputFile() { closeQuietly(); }

void OutputFile::closeQuietly() noexcept {
  if (handle_ != kNoHandle) ::CloseHandle(handleOf(handle_));
  handle_ = kNoHandle;
}

bool OutputFile::createNew(const std::string& path) {
  // Not shared with other openers while it is open.
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    raiseFileError("create", path, error);
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = path;
  return true;
}

void OutputFile::createOrTruncate(const std::string& path) {
  // A new file, or the existing one cut to length zero; a read-only file
  // refuses it.
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) raiseFileError("create", path, ::GetLastError());
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  path_ = path;
}

bool OutputFile::openForReplacing(const std::string& path, std::string_view content) {
  // Opened for writing before anything is read: a read-only file refuses
  // this open as it refuses the creation below.
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    if (holdsExactly(handle, content)) {
      handle_ = reinterpret_cast<std::intptr_t>(handle);
      path_ = path;
      return true;
    }
    ::CloseHandle(handle);
  }
  createOrTruncate(path);
  return false;
}

void OutputFile::writeContent(std::string_view bytes) {
  const DWORD error = writeAll(handleOf(handle_), bytes);
  if (error != ERROR_SUCCESS) raiseFileError("write", path_, error);
}

void OutputFile::setModificationTime(uint32_t dosDateTime) noexcept {
  FILETIME when{};
  if (dosToFileTime(dosDateTime, &when)) ::SetFileTime(handleOf(handle_), nullptr, nullptr, &when);
}

void OutputFile::close() {
  const HANDLE handle = handleOf(handle_);
  handle_ = kNoHandle;
  if (::CloseHandle(handle) == 0) raiseFileError("close", path_, ::GetLastError());
}

bool setModificationTime(const std::string& path, uint32_t dosDateTime) noexcept {
  FILETIME when{};
  if (!dosToFileTime(dosDateTime, &when)) return false;
  // The existing file, opened for writing only and not shared.
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool set = ::SetFileTime(handle, nullptr, nullptr, &when) != 0;
  ::CloseHandle(handle);
  return set;
}

std::optional<int64_t> modificationTimeOf(uint32_t dosDateTime) noexcept {
  FILETIME when{};
  if (dosDateTime == 0 || !dosToFileTime(dosDateTime, &when)) return std::nullopt;
  return static_cast<int64_t>(uint64_t{when.dwHighDateTime} << 32 | when.dwLowDateTime);
}

}  // namespace quill::platform
