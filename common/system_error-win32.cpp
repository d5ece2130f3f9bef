/*
 * Asks Windows for the message of an error code, trims its ending and falls back on the bare
 * number when no text is left.
 */
#include <windows.h>

#include <cstdio>

#include "common/system_error.h"

namespace quill {

std::string systemErrorText(int error) {
  char text[512] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        text, sizeof text, nullptr);
  // FormatMessageA returns 0 on failure, such as for an unknown code; reason is then empty and
  // gets the number below.
  std::string reason(text, length);
  // The system's texts end in ".\r\n"; the report adds its own period.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) {
    std::snprintf(text, sizeof text, "system error %d", error);
    reason = text;
  }
  return reason;
}

}  // namespace quill
