/*
 * Reads a library's rows for whole-row comparison and prints a row in readable form. NULL stays
 * distinct from an empty value: nullopt when read, the bare word NULL when printed.
 */
#include "tests/e2e/library_rows.h"

#include <sqlite3.h>

#include <stdexcept>

namespace quill::e2e {
namespace {

std::optional<std::string> columnValue(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  // SQLite gives a null pointer for a zero-length blob, which must still come back as an empty
  // string.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return std::string(bytes != nullptr ? bytes : "",
                     static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

void printValue(const std::optional<std::string>& value, std::ostream* os) {
  if (!value) {
    *os << "NULL";
    return;
  }
  *os << '"';
  for (const char c : *value) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as control characters
    // without the cast. A quote inside the value prints as \x22.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '"') {
      *os << "\\x"
          << "0123456789abcdef"[(c >> 4) & 15] << "0123456789abcdef"[c & 15];
    } else {
      *os << c;
    }
  }
  *os << '"';
}

}  // namespace

void PrintTo(const LibraryRow& row, std::ostream* os) {
  *os << "{" << row.position << ", ";
  printValue(row.name, os);
  *os << ", ";
  printValue(row.groupPath, os);
  *os << ", ";
  printValue(row.modified, os);
  *os << ", ";
  printValue(row.source, os);
  *os << "}";
}

std::vector<LibraryRow> readLibraryRows(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path);
  }
  sqlite3_stmt* statement = nullptr;
  std::vector<LibraryRow> rows;
  int rc = sqlite3_prepare_v2(
      db, "SELECT position, name, group_path, modified, source FROM functions ORDER BY position", -1,
      &statement, nullptr);
  // Resetting rc after each row lets the loop step again. The end of the rows leaves SQLITE_DONE
  // and a failed prepare or step its own code, so one check after the cleanup covers them.
  while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    rows.push_back({sqlite3_column_int64(statement, 0), columnValue(statement, 1), columnValue(statement, 2),
                    columnValue(statement, 3), columnValue(statement, 4)});
    rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot read " + path);
  return rows;
}

}  // namespace quill::e2e
