/*
 * Queries the attributes of the library and its two side files by name, opening none of them, so
 * that readLibrary can compare the looks taken before and after a load.
 */
#include <windows.h>

#include <string>

#include "funcdll/library_look.h"
#include "platform/text_codec.h"

namespace quill::funcdll {
namespace {

FileLook lookAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(platform::toWide(path).c_str(), GetFileExInfoStandard, &data) == 0) return {};
  FileLook look;
  look.exists = true;
  look.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // FILETIME counts 100 ns ticks; looks are compared only for equality, so no epoch is converted.
  look.changed =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  return look;
}

}  // namespace

LibraryLook lookAtLibrary(const char* fileName) {
  const std::string name(fileName);
  return {lookAt(name), lookAt(name + "-wal"), lookAt(name + "-shm")};
}

}  // namespace quill::funcdll
