// The stored-object export: the function of one entry, stored by the
// language runtime as an object in "<targetPath>.stm".
#pragma once

#include <string>

#include "funcdll/include/funcdll.h"

namespace quill {

// Makes a runtime object, fills it from the entry, has the runtime write
// it to targetPath + ".stm", dates that file like the ".qef" file, and
// releases the object. A failure raised by any of these calls ends the
// export there and reaches the caller; results are not examined.
void exportStoredObject(const FuncEntry& entry, const std::string& targetPath);

}  // namespace quill
