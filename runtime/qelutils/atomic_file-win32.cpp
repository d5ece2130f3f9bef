#include <windows.h>

#include <cstdio>
#include <string>

#include "common/failure.h"
#include "platform/text_codec.h"
#include "runtime/qelutils/atomic_file.h"

namespace quill::runtime {
namespace {

// The longest name of one level that the file systems take, in UTF-16
// units.
constexpr std::size_t kLongestName = 255;
// How often a temporary name that is taken already is tried anew.
constexpr unsigned kAttempts = 100;
// What one WriteFile call takes at most.
constexpr std::size_t kLargestWrite = 1u << 30;

[[noreturn]] void raiseWriteFailure(const std::string& path, DWORD error) {
  raiseFailure(kRuntimeError, describeSystemError("write", path, static_cast<int>(error)));
}

// The name of the attempt'th temporary file for target: "<target>.<process>-<attempt>"
// keeps it recognisable beside its target; a name too long for that suffix
// falls back to a short hidden one in the same directory, so a name that
// fits as a target never fails here. The directory part is cut on the wide
// text, where no trail byte of a double-byte character can pass for a
// separator.
std::wstring temporaryName(const std::wstring& target, unsigned attempt) {
  char digits[32];
  const int length = std::snprintf(digits, sizeof digits, ".%lx-%u",
                                   static_cast<unsigned long>(::GetCurrentProcessId()), attempt);
  const std::wstring suffix(digits, digits + length);
  const std::size_t cut = target.find_last_of(L"\\/:");
  const std::size_t levelStart = cut == std::wstring::npos ? 0 : cut + 1;
  if (target.size() - levelStart + suffix.size() <= kLongestName &&
      target.size() + suffix.size() < MAX_PATH) {
    return target + suffix;
  }
  return target.substr(0, levelStart) + L".stm" + suffix;
}

// A new file that no one else may open while it is written.
HANDLE createTemporary(const std::string& path, const std::wstring& target, std::wstring& name) {
  for (unsigned attempt = 1;; ++attempt) {
    name = temporaryName(target, attempt);
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt == kAttempts) raiseWriteFailure(path, error);
  }
}

// Writes every piece, repeating short writes; false with the reason left
// for GetLastError.
bool writeAll(HANDLE file, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const DWORD chunk = static_cast<DWORD>(piece.size() < kLargestWrite ? piece.size() : kLargestWrite);
      DWORD written = 0;
      if (::WriteFile(file, piece.data(), chunk, &written, nullptr) == 0) return false;
      if (written == 0) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      piece.remove_prefix(written);
    }
  }
  return true;
}

}  // namespace

void writeFileWhole(const std::string& path, const std::vector<std::string_view>& pieces, bool replace) {
  // An empty name would leave only the suffix, a file in the current
  // directory.
  if (path.empty()) raiseWriteFailure(path, ERROR_PATH_NOT_FOUND);
  const std::wstring target = platform::toWide(path);
  std::wstring temporary;
  const HANDLE file = createTemporary(path, target, temporary);
  DWORD error = writeAll(file, pieces) ? ERROR_SUCCESS : ::GetLastError();
  if (::CloseHandle(file) == 0 && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error == ERROR_SUCCESS) {
    // One step that either leaves the old file or puts the whole new one
    // in its place; it returns once the move is on the disk. A directory is
    // never replaced, and without replace anything at path makes it fail.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(temporary.c_str(), target.c_str(), flags) == 0) error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(temporary.c_str());
    raiseWriteFailure(path, error);
  }
}

}  // namespace quill::runtime
