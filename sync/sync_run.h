// `quill sync`: makes a directory hold what quillsep would write there
// from a library into an empty one, changing only what differs and never
// losing an edit (sync_record.h), without asking.
#pragma once

#include "sync/sync_settings.h"

namespace quill::sync {

// Runs the sync and gives its exit status: 0 when every selected function
// is in place, 1 when anything was kept as a conflict or failed. Lines go
// to standard output, failures of single files to standard error. Raises
// LibraryFileError when the library cannot be loaded and FileError when
// the record cannot be read, before anything is changed; ConsoleError
// when standard output fails. The pattern is taken to compile.
int runSync(const SyncSettings& settings);

}  // namespace quill::sync
