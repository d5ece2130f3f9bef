// Fixtures for the tests of the library component: libraries made with
// SQLite directly, and plain files.
#pragma once

#include <string>

namespace quill::funcdll::testing {

// The table of a function library with the header values of this version.
inline constexpr const char* kLibrarySchema =
    "PRAGMA application_id = 1363561521; PRAGMA user_version = 1;"
    "CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT,"
    " modified TEXT, source TEXT);";

// Opens (creating it if need be) the SQLite file at path and runs the SQL;
// fails the test on any error.
void runSql(const std::string& path, const std::string& sql);

// Writes bytes to a plain file.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace quill::funcdll::testing
