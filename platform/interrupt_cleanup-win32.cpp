#include <windows.h>

#include "platform/interrupt_cleanup.h"

namespace quill::platform {
namespace {

// The names are 8-bit text in the ANSI code page, which the ANSI call
// takes as it is.
void deleteFile(const char* path) { ::DeleteFileA(path); }

// Runs on a thread of its own; the handlers added before it, and then the
// system, handle the event as without it.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    removeNamedFiles(deleteFile);
  }
  return FALSE;
}

}  // namespace

// Handlers are called last added first, each passing the event on.
void installInterruptHandlers() noexcept { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

}  // namespace quill::platform
