/*
 * Builds test inputs on disk and reports failures through GoogleTest checks.
 */
#include "funcdll/test_library.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace quill::funcdll::testing {

void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Not an ASSERT, which would return before the message and the connection are released.
  EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << " in: " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

void writeFile(const std::string& path, const std::string& bytes) {
  // Replaces an existing file; binary mode keeps the bytes unchanged.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace quill::funcdll::testing
