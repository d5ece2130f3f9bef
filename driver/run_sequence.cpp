#include "driver/run_sequence.h"

#include <cstdlib>

#include "driver/extract_entry.h"
#include "driver/ordered_visit.h"
#include "driver/run_settings.h"
#include "funcdll/include/funcdll.h"
#include "platform/console.h"
#include "platform/file_identity.h"

namespace quill {
namespace {

// The list stays reachable until the process ends: a run that the user
// stops or that fails does not release it.
FuncList* functionList = nullptr;

}  // namespace

int runQuillsep(int argc, const char* const* argv) {
  const std::optional<RunSettings> settings = parseRunSettings(argc - 1, argv + 1);
  if (!settings) {
    for (const char* line : kUsageLines) {
      platform::writeOut(line);
      platform::writeOut(platform::kLineBreak);
    }
    platform::flushOut();
    return 0;
  }
  functionList = NewFuncList();
  ReadAllFuncFromFile(functionList, settings->fileName.c_str());

  ExtractionRun run(*settings, *functionList);
  const int threads = writerThreadCount(std::getenv("QUILLSEP_THREADS"), platform::usableProcessorCount());
  if (!visitEntries(run, functionList->count, threads)) {
    platform::flushOut();
    return 0;
  }
  FreeFuncList(functionList);
  functionList = nullptr;
  platform::flushOut();
  return 0;
}

}  // namespace quill
