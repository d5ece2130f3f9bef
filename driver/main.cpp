// quillsep: splits a function library file into one source file per
// function.
#include "console.h"
#include "last_resort.h"
#include "local_time.h"
#include "run_sequence.h"
#include "text_codec.h"

int main(int argc, char** argv) {
  quill::installLastResortHandlers();
  quill::platform::initConsole();
  quill::platform::selectCodePage();
  quill::platform::pinLocalTimeZone();
  return quill::runWithLastResort(quill::runQuillsep, argc, argv);
}
