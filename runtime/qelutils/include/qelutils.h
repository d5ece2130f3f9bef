/* The stored-object export: writes a runtime object to a ".stm" file.
 *
 * The file, all numbers little-endian: "QSTM"; u16 version 1; the format
 * byte; one zero byte; u32 field count; per field, in the order the fields
 * were set, u32 key length, the key, u32 value length, the value; last u32
 * CRC-32 (zlib's crc32) of every byte before it.
 *
 * Failures are raised as quill::Failure of kind "RuntimeError" (see
 * failure.h), never returned. All calls come from one thread. */
#ifndef QUILL_QELUTILS_H
#define QUILL_QELUTILS_H

#include <stdint.h>

#include "common/include/quill_api.h"

#ifdef __cplusplus
namespace quill {
// The format argument of ExportObj for a stored object, the one it writes.
inline constexpr unsigned char kStoredObjectFormat = 2;
}  // namespace quill

extern "C" {
#endif

/* Writes object to the file path, whole or not at all: the bytes go to a
 * new file in the same directory that gets the name path only once it is
 * complete (on POSIX systems an unnamed file linked into place, or, where
 * the file system has none, a temporary file renamed over path, with mode
 * 0666 less the umask; on Windows a temporary file moved over path).
 *
 * Supported: format 2 (stored object), options 0, compress 0; replace 1
 * replaces an existing file, replace 0 raises when anything exists at path.
 * Any other value raises, as do a null or foreign state, a null or foreign
 * object and a null path. A failure to write raises with a message like
 * 'Cannot write "x.qef.stm": No space left on device'; nothing of the new
 * file is then left and whatever stood at path is left as it was (a directory
 * standing at path is never replaced). */
QELUTILS_API void ExportObj(unsigned char format, void* state, void* object, const char* path,
                            uint64_t options, unsigned char replace, unsigned char compress);

#ifdef __cplusplus
}
#endif

#endif
