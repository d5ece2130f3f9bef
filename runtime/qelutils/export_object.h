// ExportObj's checks and work, the code behind the export of libqelutils.so
// (and of its test double).
#pragma once

#include <cstdint>

namespace quill::runtime {

// Follows ExportObj (qelutils.h, which also defines kStoredObjectFormat).
void exportObject(unsigned char format, void* state, void* object, const char* path, uint64_t options,
                  unsigned char replace, unsigned char compress);

}  // namespace quill::runtime
