// quillsep: splits a function library file into one source file per
// function.
#include "driver/last_resort.h"
#include "driver/run_sequence.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "platform/text_codec.h"

namespace {

void prepareRun() {
  quill::installLastResortHandlers();
  quill::platform::initConsole();
  quill::platform::selectCodePage();
  quill::platform::pinLocalTimeZone();
}

}  // namespace

#if defined(_WIN32)
// The command line comes as UTF-16; the run takes its arguments as 8-bit
// text in the ANSI code page, converted with no flags.
int wmain(int argc, wchar_t** argv) {
  prepareRun();
  const quill::platform::NarrowArguments arguments(argc, argv);
  return quill::runWithLastResort(quill::runQuillsep, arguments.argc(), arguments.argv());
}
#else
int main(int argc, char** argv) {
  prepareRun();
  return quill::runWithLastResort(quill::runQuillsep, argc, argv);
}
#endif
