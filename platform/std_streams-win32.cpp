#include <windows.h>

#include "platform/handle_io-win32.h"
#include "platform/std_streams.h"

namespace quill::platform {
namespace {

DWORD handleId(StdStream stream) {
  switch (stream) {
    case StdStream::kIn:
      return STD_INPUT_HANDLE;
    case StdStream::kOut:
      return STD_OUTPUT_HANDLE;
    case StdStream::kErr:
      break;
  }
  return STD_ERROR_HANDLE;
}

HANDLE handleOf(StdStream stream) { return ::GetStdHandle(handleId(stream)); }

}  // namespace

void prepareStdStreams() noexcept {}

bool isStreamClosed(StdStream stream) noexcept {
  const HANDLE handle = handleOf(stream);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

bool isStreamTerminal(StdStream stream) noexcept {
  DWORD mode = 0;
  return !isStreamClosed(stream) && ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

std::size_t writeToStream(StdStream stream, const char* bytes, std::size_t size, int* error) noexcept {
  if (isStreamClosed(stream)) {
    *error = ERROR_INVALID_HANDLE;
    return 0;
  }
  DWORD code = ERROR_SUCCESS;
  const std::size_t written = writeSome(handleOf(stream), bytes, size, &code);
  if (written == 0) *error = static_cast<int>(code);
  return written;
}

long readFromStream(StdStream stream, char* bytes, std::size_t size, int* error) noexcept {
  if (isStreamClosed(stream)) {
    *error = ERROR_INVALID_HANDLE;
    return -1;
  }
  DWORD read = 0;
  DWORD code = ERROR_SUCCESS;
  if (!readSome(handleOf(stream), bytes, size, &read, &code)) {
    // A pipe whose writer has closed it reads as the end of the input.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
    *error = static_cast<int>(code);
    return -1;
  }
  return static_cast<long>(read);
}

void toReportCodePage(char* bytes, std::size_t size) noexcept {
  // The console shows its OEM code page; the report is ANSI text. The
  // conversion keeps the length (a character either has its OEM byte or
  // becomes a default one).
  if (size > 0 && size <= 0xFFFFFFFFu) ::CharToOemBuffA(bytes, bytes, static_cast<DWORD>(size));
}

}  // namespace quill::platform
