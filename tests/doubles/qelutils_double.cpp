// The recording double of libqelutils.so. ExportObj is logged and then does
// what the real one does: it writes the same ".stm" file, so a test can read
// it back.
#include <string>

#include "runtime/qelutils/export_object.h"
#include "runtime/qelutils/include/qelutils.h"
#include "tests/doubles/call_log.h"
#include "tests/doubles/handle_names.h"

extern "C" void ExportObj(unsigned char format, void* state, void* object, const char* path, uint64_t options,
                          unsigned char replace, unsigned char compress) {
  using namespace quill::test;
  logCall("ExportObj(" + std::to_string(format) + ", " + stateName(state) + ", " + objectName(object) + ", " +
          quotedText(path) + ", " + std::to_string(options) + ", " + std::to_string(replace) + ", " +
          std::to_string(compress) + ")");
  raiseIfRequested("ExportObj");
  quill::runtime::exportObject(format, state, object, path, options, replace, compress);
}
