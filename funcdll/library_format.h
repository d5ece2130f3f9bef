// What makes a SQLite file a function library, for the reader and the
// writer alike: the two values in its header and its one table.
#pragma once

#include <cstdint>

namespace quill::funcdll {

// PRAGMA application_id of a library ('QFL1'). The reader also takes 0,
// the value of a file made by hand with SQLite.
inline constexpr int64_t kApplicationId = 1363561521;
// PRAGMA user_version of the libraries this version writes, and the newest
// it reads.
inline constexpr int64_t kUserVersion = 1;

// The table "functions": its columns, in the order they are made, read and
// written.
inline constexpr const char* kColumns[] = {"position", "name", "group_path", "modified", "source"};
enum Column { kPosition, kName, kGroupPath, kModified, kSource };

inline constexpr const char* kCreateTable =
    "CREATE TABLE functions (\n"
    "  position   INTEGER PRIMARY KEY,\n"
    "  name       TEXT,\n"
    "  group_path TEXT,\n"
    "  modified   TEXT,\n"
    "  source     TEXT\n"
    ")";
inline constexpr const char* kInsertRow =
    "INSERT INTO functions (position, name, group_path, modified, source) VALUES (?1, ?2, ?3, ?4, ?5)";
inline constexpr const char* kSelectRows =
    "SELECT position, name, group_path, modified, source FROM main.functions ORDER BY position";

}  // namespace quill::funcdll
