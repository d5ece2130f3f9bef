/*
 * Backs the SQLite owners with number formatting, failure reporting and closing.
 */
#include "funcdll/sqlite_support.h"

#include <cstdio>

#include "common/failure.h"

namespace quill::funcdll {

std::string decimal(int64_t value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  return digits;
}

// Not inlined, so the return address taken here lies in the caller.
__attribute__((noinline)) void raiseIfOutOfMemory(int rc) {
  // Extended codes keep the primary one in the low byte.
  if ((rc & 0xff) == SQLITE_NOMEM)
    throw OutOfMemory(__builtin_extract_return_addr(__builtin_return_address(0)));
}

std::string Connection::message() const {
  if (db_ == nullptr) return "out of memory";
  return sqlite3_errmsg(db_);
}

int Connection::close() noexcept {
  const int rc = sqlite3_close(db_);
  db_ = nullptr;
  return rc;
}

}  // namespace quill::funcdll
