// quillsep: splits a function library file into one source file per
// function.
#include <string>
#include <vector>

#include "driver/last_resort.h"
#include "driver/run_sequence.h"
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
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(quill::platform::toNarrow(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return quill::runWithLastResort(quill::runQuillsep, argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  prepareRun();
  return quill::runWithLastResort(quill::runQuillsep, argc, argv);
}
#endif
