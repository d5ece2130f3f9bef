#include <sys/stat.h>

#include <string>

#include "funcdll/library_look.h"

namespace quill::funcdll {
namespace {

FileLook lookAt(const std::string& path) {
  struct stat status {};
  // The side files are looked at as SQLite finds them; a link is what it
  // points to.
  if (::stat(path.c_str(), &status) != 0) return {};
  FileLook look;
  look.exists = true;
  look.identity =
      (static_cast<std::uint64_t>(status.st_dev) << 40) ^ static_cast<std::uint64_t>(status.st_ino);
  look.size = static_cast<std::uint64_t>(status.st_size);
  look.changed = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return look;
}

}  // namespace

LibraryLook lookAtLibrary(const char* fileName) {
  const std::string name(fileName);
  return {lookAt(name), lookAt(name + "-wal"), lookAt(name + "-shm")};
}

}  // namespace quill::funcdll
