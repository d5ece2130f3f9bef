// quill: looks at a function library and compares it with a tree of
// ".qef" files, without changing either.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fault_handling.h"
#include "platform/local_time.h"
#include "platform/program_entry.h"
#include "platform/text_codec.h"
#include "quill/program.h"

namespace {

// A fault is a fault of quill's own; it ends the run as trouble, with a
// line that says so, not with the system's crash.
void reportFault(const char* kind, const void*, const char* message) {
  quill::platform::salvagePendingOut();
  quill::platform::writeErr("quill: ");
  quill::platform::writeErr(kind);
  quill::platform::writeErr(": ");
  quill::platform::writeErr(message);
  quill::platform::writeErr(quill::platform::kLineBreak);
  quill::platform::exitNow(2);
}

}  // namespace

void quill::program::prepare() {
  quill::platform::installFaultHandlers(reportFault);
  quill::platform::initConsole();
  quill::platform::selectCodePage();
  quill::platform::pinLocalTimeZone();
}

int quill::program::run(int argc, const char* const* argv) {
  return quill::cli::runQuill(std::vector<std::string>(argv + 1, argv + argc));
}
