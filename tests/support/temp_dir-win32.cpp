/*
 * Makes and removes a test's directory with Windows calls: the constructor claims a name by
 * creating it, and removeTree clears file attributes before it deletes.
 */
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "tests/support/temp_dir.h"

namespace quill::test {
namespace {

// The system's temporary directory, with the separators the tool writes.
std::filesystem::path temporaryRoot() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH, buffer);
  // A result above the size passed in is the length needed, and the buffer then holds no path.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
  return std::filesystem::path(buffer);
}

}  // namespace

TempDir::TempDir() {
  const std::filesystem::path root = temporaryRoot();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate =
        root / ("quill-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt));
    // Creating is also the test for a free name: while quill-test-41-0 exists, a second object in
    // process 41 gets quill-test-41-1.
    if (::CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
      path_ = candidate.string();
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary directory");
}

bool removeTree(const std::string& path) {
  std::error_code ignored;
  // Read-only files and directories that a test made so must go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path, ignored);
  // Errors above are dropped, so this check alone decides the result; a path missing from the
  // start gives true.
  return !std::filesystem::exists(path, ignored);
}

}  // namespace quill::test
