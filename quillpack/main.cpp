// quillpack LibraryFile SourceDir: packs a tree of ".qef" files, as an
// extraction with sub-directories leaves it, back into a function library.
#include <new>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "platform/console.h"
#include "platform/program_entry.h"
#include "platform/text_codec.h"
#include "quillpack/pack_library.h"

namespace {

void writeLine(std::string_view text) {
  quill::platform::writeOut(text);
  quill::platform::writeOut(quill::platform::kLineBreak);
}

// The message can name files of the tree, whose names may hold any bytes:
// it is shown with its control characters escaped, as quillsep's report is.
// What the run printed before goes out first, as far as it still can.
void reportFailure(const std::string& message) {
  try {
    quill::platform::flushOut();
  } catch (const quill::Failure&) {
    quill::platform::dropPendingOut();
  }
  quill::platform::writeErrShown(message);
  quill::platform::writeErr(quill::platform::kLineBreak);
}

int runQuillpack(int argc, const char* const* argv) {
  if (argc != 3) {
    try {
      writeLine("Usage:quillpack LibraryFile SourceDir");
      quill::platform::flushOut();
      return 0;
    } catch (const quill::Failure&) {
      return 1;  // the usage text could not be written
    }
  }
  try {
    quill::pack::packLibrary(argv[1], argv[2]);
  } catch (const quill::Failure& failure) {
    reportFailure(failure.message());
    return 1;
  } catch (const std::bad_alloc&) {
    reportFailure("Out of memory");
    return 1;
  } catch (const std::exception& other) {
    // Named by its type, as quillsep's report names it, instead of ending
    // the process by std::terminate.
    reportFailure(quill::currentExceptionTypeName() + ": " + other.what());
    return 1;
  } catch (...) {
    reportFailure(quill::currentExceptionTypeName());
    return 1;
  }
  return 0;
}

}  // namespace

// The standard streams as quillsep has them (a reader that is gone gives
// a failed write, not the end of the process), and the code page.
void quill::program::prepare() {
  quill::platform::initConsole();
  quill::platform::selectCodePage();
}

int quill::program::run(int argc, const char* const* argv) { return runQuillpack(argc, argv); }
