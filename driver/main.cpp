// quillsep: splits a function library file into one source file per
// function.
#include "driver/last_resort.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "platform/program_entry.h"
#include "platform/text_codec.h"

void quill::program::prepare() {
  quill::installLastResortHandlers();
  quill::platform::initConsole();
  quill::platform::selectCodePage();
  quill::platform::pinLocalTimeZone();
}

int quill::program::run(int argc, const char* const* argv) {
  return quill::runWithLastResort(quill::runQuillsep, argc, argv);
}
