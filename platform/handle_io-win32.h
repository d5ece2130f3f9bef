// Reading and writing through a Windows handle (a file, a pipe, a
// console) in calls of at most 1 GiB, as many as a size beyond what one
// ReadFile or WriteFile call takes needs. For the Windows files of this
// folder only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace quill::platform {

// One WriteFile call with as much of the bytes as it takes: how many were
// written (at least 1), or 0 with the system's error code
// (ERROR_WRITE_FAULT where a call wrote nothing and gave none).
std::size_t writeSome(HANDLE handle, const char* bytes, std::size_t size, DWORD* error) noexcept;

// Writes all of the bytes, repeating short writes: ERROR_SUCCESS, or the
// system's error code with the bytes written until then in place.
DWORD writeAll(HANDLE handle, std::string_view bytes) noexcept;

// One ReadFile call for as much of size as it takes: true with how many
// bytes it read (0 at the end of a file), or false with the system's
// error code.
bool readSome(HANDLE handle, char* bytes, std::size_t size, DWORD* read, DWORD* error) noexcept;

}  // namespace quill::platform
