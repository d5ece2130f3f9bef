/*
 * Checks the export's arguments, then turns a runtime object into the pieces of a stored-object
 * file and has them written to path. The checks go from the plain numbers to the handles and the
 * path, and no field is read and nothing written before they have passed; the first one to fail
 * decides the message.
 */
#include "runtime/qelutils/export_object.h"

#include <string>
#include <vector>

#include "common/failure.h"
#include "platform/replacement_file.h"
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "runtime/qelutils/include/qelutils.h"
#include "runtime/qelutils/stm_encoder.h"

namespace quill::runtime {
namespace {

[[noreturn]] void raiseUnsupported(const char* what, uint64_t value) {
  raiseFailure(kRuntimeError, std::string("ExportObj: unsupported ") + what + " " + std::to_string(value));
}

}  // namespace

void exportObject(unsigned char format, void* state, void* object, const char* path, uint64_t options,
                  unsigned char replace, unsigned char compress) {
  if (format != kStoredObjectFormat) raiseUnsupported("format", format);
  if (options != 0) raiseUnsupported("options", options);
  if (replace > 1) raiseUnsupported("replace value", replace);
  if (compress != 0) raiseUnsupported("compress value", compress);
  if (!IsGlobalL(state)) {
    raiseFailure(kRuntimeError,
                 state == nullptr ? "ExportObj: null runtime state" : "ExportObj: not the runtime state");
  }
  if (!QEL_IsObject(object)) {
    raiseFailure(kRuntimeError, object == nullptr ? "ExportObj: null object handle"
                                                  : "ExportObj: not a runtime object handle");
  }
  if (path == nullptr) raiseFailure(kRuntimeError, "ExportObj: null path");

  // The views point into the object, which nothing changes until the file
  // is written.
  const size_t count = QEL_FieldCount(object);
  std::vector<StmField> fields;
  fields.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char* key = nullptr;
    const char* bytes = nullptr;
    size_t length = 0;
    QEL_FieldAt(object, i, &key, &bytes, &length);
    // The length travels with the bytes, so a value may hold zero bytes; the key comes without
    // one.
    fields.push_back(StmField{key, std::string_view(bytes, length)});
  }
  const StmPieces file(format, fields);
  // By now replace is 0 or 1. The writer returns an error number, 0 for success, which becomes the
  // raised failure here.
  const int error = platform::writeFileWhole(path, file.pieces(), replace == 1);
  if (error != 0) raiseFailure(kRuntimeError, describeSystemError("write", path, error));
}

}  // namespace quill::runtime
