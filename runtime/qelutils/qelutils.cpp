// The export of libqelutils.so.
#include "runtime/qelutils/include/qelutils.h"

#include "runtime/qelutils/export_object.h"

// Passes the C entry point's arguments unchanged to exportObject, which checks them, writes the
// file and raises on failure.
extern "C" void ExportObj(unsigned char format, void* state, void* object, const char* path, uint64_t options,
                          unsigned char replace, unsigned char compress) {
  quill::runtime::exportObject(format, state, object, path, options, replace, compress);
}
