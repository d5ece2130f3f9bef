#include "export/stored_object_export.h"

#include "file_dates/stamp_file_time.h"
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "runtime/qelutils/include/qelutils.h"

namespace quill {
namespace {

// The arguments of ExportObj, with the library's own kStoredObjectFormat,
// that select a stored object written without compression, replacing an
// existing file.
constexpr uint64_t kNoOptions = 0;
constexpr unsigned char kReplaceExisting = 1;
constexpr unsigned char kNoCompression = 0;

}  // namespace

void exportStoredObject(const FuncEntry& entry, const std::string& targetPath) {
  void* object = QEL_NewObject();
  FuncToObj(&entry, object);
  void* state = GetGlobalL();
  const std::string storedObjectPath = targetPath + ".stm";
  ExportObj(kStoredObjectFormat, state, object, storedObjectPath.c_str(), kNoOptions, kReplaceExisting,
            kNoCompression);
  stampFileTime(storedObjectPath, entry.timeStamp);
  // The state is fetched anew rather than kept from before the export.
  FreeObj(GetGlobalL(), object);
}

}  // namespace quill
