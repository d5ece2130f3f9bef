// Fixtures for the tests of the library component: a scratch directory
// and libraries made with SQLite directly.
#pragma once

#include <string>
#include <vector>

namespace quill::funcdll::testing {

// The table of a function library with the header values of this version.
inline constexpr const char* kLibrarySchema =
    "PRAGMA application_id = 1363561521; PRAGMA user_version = 1;"
    "CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT,"
    " modified TEXT, source TEXT);";

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// Opens (creating it if need be) the SQLite file at path and runs the SQL;
// fails the test on any error.
void runSql(const std::string& path, const std::string& sql);

// Writes bytes to a plain file.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace quill::funcdll::testing
