#include "platform/handle_io-win32.h"

namespace quill::platform {
namespace {

// The most that one ReadFile or WriteFile call is given: the counts are
// 32 bits, and a pipe or a console takes less than that at once.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

DWORD transferSize(std::size_t size) noexcept {
  return static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
}

}  // namespace

std::size_t writeSome(HANDLE handle, const char* bytes, std::size_t size, DWORD* error) noexcept {
  DWORD written = 0;
  if (::WriteFile(handle, bytes, transferSize(size), &written, nullptr) == 0) {
    const DWORD code = ::GetLastError();
    *error = code != ERROR_SUCCESS ? code : ERROR_WRITE_FAULT;
    return 0;
  }
  if (written == 0) *error = ERROR_WRITE_FAULT;
  return written;
}

DWORD writeAll(HANDLE handle, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    DWORD error = ERROR_SUCCESS;
    const std::size_t written = writeSome(handle, bytes.data(), bytes.size(), &error);
    if (written == 0) return error;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

bool readSome(HANDLE handle, char* bytes, std::size_t size, DWORD* read, DWORD* error) noexcept {
  *read = 0;
  if (::ReadFile(handle, bytes, transferSize(size), read, nullptr) != 0) return true;
  *error = ::GetLastError();
  return false;
}

}  // namespace quill::platform
