#include <windows.h>

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/handle_io-win32.h"
#include "platform/interrupt_cleanup.h"
#include "platform/replacement_file.h"
#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// The longest name of one level that the file systems take, in UTF-16
// units.
constexpr std::size_t kLongestName = 255;
// The longest extension that the short fallback name keeps.
constexpr std::size_t kLongestStem = 8;

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// The extension of a target's last level, which names the hidden fallback
// ("stm" of "a.qef.stm"); "tmp" where it has none or a long one.
std::wstring_view fallbackStem(std::wstring_view level) {
  const std::size_t dot = level.rfind(L'.');
  if (dot == std::wstring_view::npos || dot + 1 == level.size() || level.size() - dot - 1 > kLongestStem)
    return L"tmp";
  return level.substr(dot + 1);
}

// The name of the new file for target (see create), as the system's wide
// text and as 8-bit text. The level is cut on the wide text, where no
// trail byte of a double-byte character can pass for a separator; the
// usual name keeps target's own bytes.
struct TemporaryName {
  std::wstring wide;
  std::string narrow;
};

constexpr std::string_view kSuffix = ".quill-partial";

TemporaryName temporaryName(const std::string& target, const std::wstring& wide) {
  const std::wstring wideSuffix(kSuffix.begin(), kSuffix.end());
  const std::size_t cut = wide.find_last_of(L"\\/:");
  const std::size_t levelStart = cut == std::wstring::npos ? 0 : cut + 1;
  if (wide.size() - levelStart + kSuffix.size() <= kLongestName && wide.size() + kSuffix.size() < MAX_PATH)
    return {wide + wideSuffix, target + std::string(kSuffix)};
  const std::wstring fallback = wide.substr(0, levelStart) + L"." +
                                std::wstring(fallbackStem(std::wstring_view(wide).substr(levelStart)));
  return {fallback + wideSuffix, toNarrow(fallback) + std::string(kSuffix)};
}

DWORD closeHandle(HANDLE handle) { return ::CloseHandle(handle) != 0 ? ERROR_SUCCESS : ::GetLastError(); }

}  // namespace

std::string temporaryNameFor(const std::string& target) {
  return temporaryName(target, toWide(target)).narrow;
}

int ReplacementFile::create(const std::string& target) {
  discard();
  // An empty name would leave only the suffix, a file in the current
  // directory.
  if (target.empty()) return ERROR_PATH_NOT_FOUND;
  TemporaryName name = temporaryName(target, toWide(target));
  // What an interrupted run left goes first; the file is then made new, so
  // that none is written into, and not shared while it is open.
  ::DeleteFileW(name.wide.c_str());
  const HANDLE file =
      ::CreateFileW(name.wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  target_ = target;
  path_ = std::move(name.narrow);
  handle_ = reinterpret_cast<std::intptr_t>(file);
  cleanupSlot_ = removeIfInterrupted(path_);
  return 0;
}

int ReplacementFile::write(const std::vector<std::string_view>& pieces) {
  for (const std::string_view piece : pieces) {
    if (const DWORD error = writeAll(handleOf(handle_), piece); error != ERROR_SUCCESS)
      return static_cast<int>(error);
  }
  return 0;
}

void ReplacementFile::setModificationTime(uint32_t dosDateTime) noexcept {
  const std::optional<int64_t> when = modificationTimeOf(dosDateTime);
  if (handle_ == kNoHandle || !when) return;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(*when) & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(*when) >> 32);
  ::SetFileTime(handleOf(handle_), nullptr, nullptr, &time);
}

int ReplacementFile::close() {
  if (handle_ == kNoHandle) return 0;
  return static_cast<int>(closeHandle(handleOf(std::exchange(handle_, kNoHandle))));
}

int ReplacementFile::sync() {
  if (handle_ != kNoHandle)
    return ::FlushFileBuffers(handleOf(handle_)) != 0 ? 0 : static_cast<int>(::GetLastError());
  const HANDLE file = ::CreateFileW(toWide(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
  const DWORD error = ::FlushFileBuffers(file) != 0 ? ERROR_SUCCESS : ::GetLastError();
  ::CloseHandle(file);
  return static_cast<int>(error);
}

int ReplacementFile::moveIntoPlace(bool replace) {
  if (const int error = close(); error != 0) return error;
  // One step that either leaves the old file or puts the whole new one in
  // its place; it returns once the move is on the disk. A directory is
  // never replaced, and without replace anything at target makes it fail.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(toWide(path_).c_str(), toWide(target_).c_str(), flags) == 0)
    return static_cast<int>(::GetLastError());
  moved_ = true;
  keepIfInterrupted(std::exchange(cleanupSlot_, -1));
  return 0;
}

void ReplacementFile::discard() noexcept {
  if (handle_ != kNoHandle) ::CloseHandle(handleOf(std::exchange(handle_, kNoHandle)));
  if (!path_.empty() && !moved_) {
    try {
      ::DeleteFileW(toWide(path_).c_str());
    } catch (...) {
      // Without memory for the wide name there is no removing the file.
    }
  }
  keepIfInterrupted(std::exchange(cleanupSlot_, -1));
  path_.clear();
  target_.clear();
  moved_ = false;
}

int writeFileWhole(const std::string& target, const std::vector<std::string_view>& pieces, bool replace,
                   uint32_t dosDateTime) {
  ReplacementFile file;
  int error = file.create(target);
  if (error == 0) error = file.write(pieces);
  if (error == 0) file.setModificationTime(dosDateTime);
  if (error == 0) error = file.moveIntoPlace(replace);
  return error;
}

}  // namespace quill::platform
