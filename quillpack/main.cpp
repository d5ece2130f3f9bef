// quillpack LibraryFile SourceDir: packs a tree of ".qef" files, as an
// extraction with sub-directories leaves it, back into a function library.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/text_codec.h"
#include "quillpack/pack_library.h"

namespace {

// The message can name files of the tree, whose names may hold any bytes:
// it is shown with its control characters escaped, as quillsep's report is.
void reportFailure(const std::string& message) {
  std::fflush(stdout);
  const std::string shown = quill::platform::escapeControlChars(message);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fputc('\n', stderr);
}

int runQuillpack(int argc, const char* const* argv) {
  if (argc != 3) {
    std::fputs("Usage:quillpack LibraryFile SourceDir\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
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

#if defined(_WIN32)
// The command line comes as UTF-16; the arguments are taken as 8-bit text
// in the ANSI code page, converted with no flags.
int wmain(int argc, wchar_t** argv) {
  quill::platform::selectCodePage();
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(quill::platform::toNarrow(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return runQuillpack(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  quill::platform::selectCodePage();
  // A closed pipe shows as a failed write, not as death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  return runQuillpack(argc, argv);
}
#endif
