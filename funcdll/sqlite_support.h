// Small owners for SQLite handles and the rule the reader and the writer
// share when they report its failures.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace quill::funcdll {

// The number in decimal digits. (std::to_string would add a libstdc++
// table to the library's exports.)
std::string decimal(int64_t value);

// Raises OutOfMemory when rc says SQLite ran out of memory; otherwise
// returns.
void raiseIfOutOfMemory(int rc);

// Closes the connection when it goes (also after a failed open).
class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  sqlite3* get() const noexcept { return db_; }
  sqlite3** out() noexcept { return &db_; }
  // The message of the last failure on this connection.
  std::string message() const;
  // Closes the connection; gives SQLite's result (SQLITE_OK when there
  // was none to close).
  int close() noexcept;

 private:
  sqlite3* db_ = nullptr;
};

// Finalizes the statement when it goes.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { finalize(); }

  sqlite3_stmt* get() const noexcept { return stmt_; }
  sqlite3_stmt** out() noexcept { return &stmt_; }
  void finalize() noexcept {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quill::funcdll
