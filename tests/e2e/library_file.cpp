#include "tests/e2e/library_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace quill::e2e {
namespace {

class Database {
 public:
  Database(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still leaves a handle, which holds the message, so the text is
      // copied before the close. The close has to happen here because the destructor does not run
      // when the constructor throws.
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("sqlite3_open " + path + ": " + message);
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs every statement in the string, so extraSql may hold several separated by semicolons.
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + message);
    }
  }
  // The caller owns the statement and must finalize it before this object goes, since
  // sqlite3_close refuses a connection with unfinalized statements.
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }
    return statement;
  }
  const char* error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_ = nullptr;
};

void bindCell(sqlite3_stmt* statement, int index, const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kNull:
      sqlite3_bind_null(statement, index);
      break;
    case Cell::Kind::kText:
      // The explicit size keeps zero bytes inside the value, and SQLITE_TRANSIENT makes SQLite
      // take its own copy, so the cell need not outlive the call.
      sqlite3_bind_text(statement, index, cell.bytes.data(), static_cast<int>(cell.bytes.size()),
                        SQLITE_TRANSIENT);
      break;
    case Cell::Kind::kBlob:
      sqlite3_bind_blob(statement, index, cell.bytes.data(), static_cast<int>(cell.bytes.size()),
                        SQLITE_TRANSIENT);
      break;
    case Cell::Kind::kInteger:
      sqlite3_bind_int64(statement, index, cell.number);
      break;
  }
}

// Keeps NULL (nullopt) apart from an empty value. Reading as a blob leaves text bytes unconverted,
// and the size is asked for after the pointer so that it fits that form.
std::optional<std::string> columnBytes(sqlite3_stmt* statement, int index) {
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  const void* data = sqlite3_column_blob(statement, index);
  int size = sqlite3_column_bytes(statement, index);
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Makes the table `functions` with the schema's columns, each of the type
// the tool's own writer gives it (TEXT for a column it does not know).
void createTable(Database& db, const LibrarySchema& schema) {
  static const std::vector<std::pair<std::string, std::string>> kTypes = {{"position", "INTEGER PRIMARY KEY"},
                                                                          {"name", "TEXT"},
                                                                          {"group_path", "TEXT"},
                                                                          {"modified", "TEXT"},
                                                                          {"source", "TEXT"}};
  std::string create = "CREATE TABLE functions (";
  for (size_t i = 0; i < schema.columns.size(); ++i) {
    auto type = std::find_if(kTypes.begin(), kTypes.end(),
                             [&](const auto& entry) { return entry.first == schema.columns[i]; });
    create += (i ? ", " : "") + schema.columns[i] + " " +
              (type != kTypes.end() ? type->second : std::string("TEXT"));
  }
  db.exec(create + ")");
}

// Inserts the row at `position`, with the cells of the columns the schema
// has.
void insertRow(Database& db, const LibrarySchema& schema, const FunctionRow& row, int64_t position) {
  auto has = [&](const char* column) {
    return std::find(schema.columns.begin(), schema.columns.end(), column) != schema.columns.end();
  };
  // A schema column not named here stays out of the INSERT and gets NULL; a cell whose column the
  // schema lacks is dropped.
  std::vector<std::pair<std::string, Cell>> values;
  if (has("position")) values.emplace_back("position", integer(position));
  if (has("name")) values.emplace_back("name", row.name);
  if (has("group_path")) values.emplace_back("group_path", row.groupPath);
  if (has("modified")) values.emplace_back("modified", row.modified);
  if (has("source")) values.emplace_back("source", row.source);
  std::string columns;
  std::string marks;
  for (size_t i = 0; i < values.size(); ++i) {
    columns += (i ? ", " : "") + values[i].first;
    marks += i ? ", ?" : "?";
  }
  sqlite3_stmt* insert = db.prepare("INSERT INTO functions (" + columns + ") VALUES (" + marks + ")");
  for (size_t i = 0; i < values.size(); ++i) bindCell(insert, static_cast<int>(i + 1), values[i].second);
  const int step = sqlite3_step(insert);
  // Finalized before the throw so that the statement is released on both paths; the connection
  // still holds the error text.
  sqlite3_finalize(insert);
  if (step != SQLITE_DONE) throw std::runtime_error(std::string("insert: ") + db.error());
}

}  // namespace

Cell text(std::string bytes) { return {Cell::Kind::kText, std::move(bytes), 0}; }
Cell blob(std::string bytes) { return {Cell::Kind::kBlob, std::move(bytes), 0}; }
Cell null() { return {}; }
Cell integer(int64_t number) { return {Cell::Kind::kInteger, {}, number}; }

FunctionRow function(std::string name, std::string source, std::string groupPath, std::string modified) {
  FunctionRow row;
  row.name = text(std::move(name));
  row.source = text(std::move(source));
  row.groupPath = text(std::move(groupPath));
  row.modified = text(std::move(modified));
  return row;
}

void writeLibrary(const std::string& path, const std::vector<FunctionRow>& rows,
                  const LibrarySchema& schema) {
  // Without this, CREATE TABLE would fail on the table of an earlier library; a path with no file
  // is no error.
  std::filesystem::remove(path);
  Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db.exec("PRAGMA application_id = " + std::to_string(schema.applicationId));
  db.exec("PRAGMA user_version = " + std::to_string(schema.userVersion));
  if (schema.withTable) createTable(db, schema);
  if (!schema.extraSql.empty()) db.exec(schema.extraSql);
  if (!schema.withTable) return;

  // One transaction for all rows: when an insert throws, for a duplicate position say, COMMIT is
  // not reached and closing the connection rolls the rows back.
  db.exec("BEGIN");
  int64_t nextPosition = 1;
  for (const FunctionRow& row : rows) {
    // A given position also moves the count: rows with none, 10 and none get 1, 10 and 11.
    const int64_t position = row.position.value_or(nextPosition);
    nextPosition = position + 1;
    insertRow(db, schema, row, position);
  }
  db.exec("COMMIT");
}

std::vector<StoredFunction> readLibrary(const std::string& path) {
  Database db(path, SQLITE_OPEN_READONLY);
  // The position only sorts and is not returned. The column list is fixed, so a library lacking
  // one of these columns throws here.
  sqlite3_stmt* select =
      db.prepare("SELECT name, group_path, modified, source FROM functions ORDER BY position");
  std::vector<StoredFunction> rows;
  while (sqlite3_step(select) == SQLITE_ROW) {
    rows.push_back(
        {columnBytes(select, 0), columnBytes(select, 1), columnBytes(select, 2), columnBytes(select, 3)});
  }
  sqlite3_finalize(select);
  return rows;
}

}  // namespace quill::e2e
