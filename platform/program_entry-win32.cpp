#include <cwchar>

#include "platform/command_line.h"
#include "platform/program_entry.h"

// The command line comes as UTF-16 (the program links with -municode).
int wmain(int argc, wchar_t** argv) {
  quill::program::prepare();
  const quill::platform::NarrowArguments arguments(argc, argv);
  return quill::program::run(arguments.argc(), arguments.argv());
}
