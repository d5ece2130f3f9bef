// ReadAllFuncFromFile: checks that the file is a function library this
// version can read, then loads every row in one pass over the table. The
// file may have been made to do harm: it is read through a VFS that writes
// nothing, with nothing of its schema run but the reading of one ordinary
// table, and what it loads is bounded by its size. A load that a writer
// may have changed under it is made again.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "funcdll/func_list.h"
#include "funcdll/include/funcdll.h"
#include "funcdll/library_file.h"
#include "funcdll/library_format.h"
#include "funcdll/library_look.h"
#include "funcdll/modified_value.h"
#include "funcdll/readonly_vfs.h"
#include "funcdll/sqlite_support.h"

namespace quill::funcdll {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::size_t kShownValueLength = 64;
// What the texts of a library may come to beyond the bytes of the file and
// its log. A stored value is never longer than the bytes that hold it,
// but a column added with a default gives that default to every row
// stored before it: a one-megabyte default costs nothing per row in the
// file. Small defaults (an empty text, a short group) fit in the slack.
constexpr std::uint64_t kTextSlack = 64ULL << 20;
// How often a load that a writer changed is made before it is refused.
constexpr int kReadAttempts = 3;

std::string quoted(const char* text) {
  std::string result(1, '"');
  return result.append(text).append(1, '"');
}

// One reading of the library into a builder, on a connection of its own.
class LibraryLoad {
 public:
  LibraryLoad(const char* fileName, const LibraryLook& look, FuncListBuilder& builder)
      : fileName_(fileName),
        quotedName_(quoted(fileName)),
        fileBytes_(look.database.size + look.log.size),
        textBudget_(fileBytes_ + kTextSlack),
        builder_(builder) {}

  // Loads every row. True when no writer could change what was read: the
  // reader slots of the log's shared memory were held throughout.
  bool load() {
    open();
    checkHeader();
    checkTable();
    loadRows();
    int held = 0;
    sqlite3_file_control(db_.get(), "main", kReaderSlotsHeldOp, &held);
    return held != 0;
  }

 private:
  void open() {
    takeRefusedSideFile();  // none of an earlier load
    const std::string name = sqliteFileName(fileName_);
    const int rc = sqlite3_open_v2(name.c_str(), db_.out(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                   readOnlyVfsName());
    raiseIfOutOfMemory(rc);
    if (rc != SQLITE_OK) {
      raiseFailure(kLibraryFileError, "Cannot open function library " + quotedName_ + ": " + db_.message());
    }
    sqlite3* db = db_.get();
    sqlite3_extended_result_codes(db, 1);
    // Nothing that the file's schema names is run (no function marked as
    // unsafe there, no view, no trigger), the schema cannot be changed by
    // accident, and closing never tries to write the log back.
    for (const int option : {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE}) {
      sqlite3_db_config(db, option, 1, nullptr);
    }
    for (const int option :
         {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_TRIGGER}) {
      sqlite3_db_config(db, option, 0, nullptr);
    }
    // Sorting a table whose position is no row id stays in memory, where
    // the library goes anyway: no file in the temporary directory.
    execute("PRAGMA temp_store = MEMORY");
    execute("PRAGMA query_only = 1");
    // A writer holding the file makes a read wait this long, then fail.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
  }

  void execute(const char* sql) {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raiseSqliteFailure(rc);
  }

  [[noreturn]] void raiseSqliteFailure(int rc) {
    raiseIfOutOfMemory(rc);
    if (const RefusedSideFile refused = takeRefusedSideFile(); !refused.suffix.empty()) {
      raiseFailure(kLibraryFileError, "Cannot read function library " + quotedName_ + ": " +
                                          quoted((std::string(fileName_) + refused.suffix).c_str()) +
                                          " beside it is " + refused.what + ", not a regular file");
    }
    if (rc == SQLITE_READONLY_ROLLBACK) {
      raiseFailure(kLibraryFileError,
                   "Function library " + quotedName_ + " has a hot rollback journal " +
                       quoted((std::string(fileName_) + "-journal").c_str()) +
                       ": a program writing to it stopped before it finished. Open the library once "
                       "with a program that may write to it (the sqlite3 shell, say) to roll the unfinished "
                       "change back, then run again");
    }
    if ((rc & 0xff) == SQLITE_NOTADB) {
      raiseFailure(kLibraryFileError, quotedName_ + " is not a function library: " + db_.message());
    }
    raiseFailure(kLibraryFileError, "Cannot read function library " + quotedName_ + ": " + db_.message());
  }

  void prepare(Statement& statement, const char* sql) {
    const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, statement.out(), nullptr);
    if (rc != SQLITE_OK) raiseSqliteFailure(rc);
  }

  int64_t pragmaValue(const char* sql) {
    Statement statement;
    prepare(statement, sql);
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
    if (rc == SQLITE_DONE) return 0;
    raiseSqliteFailure(rc);
  }

  void checkHeader() {
    const int64_t applicationId = pragmaValue("PRAGMA application_id");
    if (applicationId != 0 && applicationId != kApplicationId) {
      raiseFailure(kLibraryFileError, quotedName_ + " is not a function library: its application_id is " +
                                          decimal(applicationId));
    }
    const int64_t userVersion = pragmaValue("PRAGMA user_version");
    if (userVersion > kUserVersion) {
      raiseFailure(kLibraryFileError, "Function library " + quotedName_ +
                                          " was made by a newer version: its user_version is " +
                                          decimal(userVersion));
    }
  }

  // "functions" must be an ordinary table whose five columns are stored
  // values: a view, a virtual table or a column computed when read can
  // make one small file yield rows or bytes without end.
  void checkTable() {
    Statement statement;
    prepare(statement, "PRAGMA main.table_list(\"functions\")");
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) {
      raiseFailure(kLibraryFileError,
                   quotedName_ + " is not a function library: it has no table \"functions\"");
    }
    if (rc != SQLITE_ROW) raiseSqliteFailure(rc);
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 2));
    const std::string kind = type != nullptr ? type : "";
    if (kind != "table") {
      const std::string shown = kind == "view"      ? "a view"
                                : kind == "virtual" ? "a virtual table"
                                : kind == "shadow"  ? "a shadow table"
                                                    : "no table";
      raiseFailure(kLibraryFileError, quotedName_ + " is not a function library: its \"functions\" is " +
                                          shown + ", not an ordinary table");
    }
    statement.finalize();
    checkColumns();
  }

  void checkColumns() {
    // table_xinfo's "hidden": 2 for a column computed when it is read.
    constexpr int kComputedWhenRead = 2;
    Statement statement;
    prepare(statement, "PRAGMA main.table_xinfo(\"functions\")");
    bool present[std::size(kColumns)] = {};
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
      const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
      for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        if (column == nullptr || sqlite3_stricmp(column, kColumns[i]) != 0) continue;
        present[i] = true;
        if (sqlite3_column_int(statement.get(), 6) == kComputedWhenRead) {
          raiseFailure(kLibraryFileError, quotedName_ + " is not a function library: its column \"" +
                                              kColumns[i] + "\" is computed when read, not stored");
        }
      }
    }
    if (rc != SQLITE_DONE) raiseSqliteFailure(rc);
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      if (!present[i]) {
        raiseFailure(kLibraryFileError,
                     quotedName_ + " is not a function library: its table \"functions\" has no column \"" +
                         kColumns[i] + "\"");
      }
    }
  }

  // The stored bytes of a TEXT or BLOB value as they are; INTEGER and REAL
  // values as SQLite renders them in text. NULL gives a null address.
  static std::string_view storedBytes(sqlite3_stmt* row, int column, int type) {
    const void* bytes = type == SQLITE_INTEGER || type == SQLITE_FLOAT ? sqlite3_column_text(row, column)
                                                                       : sqlite3_column_blob(row, column);
    const int length = sqlite3_column_bytes(row, column);
    // SQLite gives no address for an empty value; for anything else, and
    // for a number (whose text is never empty), only lack of memory does.
    const bool isNumber = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    if (bytes == nullptr && (length > 0 || isNumber)) raiseIfOutOfMemory(SQLITE_NOMEM);
    return {static_cast<const char*>(bytes), static_cast<std::size_t>(length)};
  }

  // The stored bytes of a column, zero-terminated in the list's memory;
  // length is set to their number (0 for NULL).
  const char* copyColumn(sqlite3_stmt* row, int column, uint64_t& length) {
    const int type = sqlite3_column_type(row, column);
    length = 0;
    if (type == SQLITE_NULL) return nullptr;
    const std::string_view bytes = storedBytes(row, column, type);
    charge(row, bytes.size());
    length = bytes.size();
    return builder_.copyText(bytes.data(), bytes.size());
  }

  // Counts a text against what the file can hold, before it is copied.
  void charge(sqlite3_stmt* row, std::size_t length) {
    if (length <= textBudget_) {
      textBudget_ -= length;
      return;
    }
    const auto* position = reinterpret_cast<const char*>(sqlite3_column_text(row, kPosition));
    raiseFailure(kLibraryFileError, "Function library " + quotedName_ + " holds more text than its " +
                                        decimal(static_cast<int64_t>(fileBytes_)) +
                                        " bytes can: by position " +
                                        (position != nullptr ? position : "NULL") +
                                        " its texts come to more than its size and the " +
                                        decimal(static_cast<int64_t>(kTextSlack)) +
                                        " bytes allowed beyond it (a column default stands in every row "
                                        "stored before the column was added)");
  }

  // The position of the row at `index` in the list order, as text.
  std::string positionAt(std::size_t index) {
    Statement statement;
    prepare(statement, "SELECT position FROM main.functions ORDER BY position LIMIT 1 OFFSET ?");
    sqlite3_bind_int64(statement.get(), 1, static_cast<sqlite3_int64>(index));
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return "?";
    const auto* position = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    return position != nullptr ? position : "NULL";
  }

  [[noreturn]] void raiseTooBig(std::size_t index) {
    const int limit = sqlite3_limit(db_.get(), SQLITE_LIMIT_LENGTH, -1);
    raiseFailure(kLibraryFileError, "Function library " + quotedName_ + " holds a value at position " +
                                        positionAt(index) + " longer than a text may be, " + decimal(limit) +
                                        " bytes");
  }

  // TEXT and BLOB values are parsed from their bytes. A number is never a
  // valid time: the format is text, and reading a number as some count of
  // days or seconds would date files silently wrong.
  double timeStampOf(sqlite3_stmt* row) {
    const int type = sqlite3_column_type(row, kModified);
    if (type == SQLITE_NULL) return 0.0;
    const std::string_view bytes = storedBytes(row, kModified, type);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      if (const auto serial = parseModifiedValue(bytes)) return *serial;
    }
    raiseMalformedModified(row, bytes);
  }

  [[noreturn]] void raiseMalformedModified(sqlite3_stmt* row, std::string_view value) {
    const auto* position = reinterpret_cast<const char*>(sqlite3_column_text(row, kPosition));
    std::string shown;
    for (const char c : value.substr(0, kShownValueLength)) {
      shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    if (value.size() > kShownValueLength) shown += "...";
    raiseFailure(kLibraryFileError, "Function library " + quotedName_ +
                                        " holds a malformed modified value at position " +
                                        (position != nullptr ? position : "NULL") + ": \"" + shown + "\"");
  }

  void loadRows() {
    Statement statement;
    prepare(statement, kSelectRows);
    sqlite3_stmt* row = statement.get();
    std::size_t loaded = 0;
    int rc;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
      FuncEntry& entry = builder_.addEntry(fileName_);
      entry.timeStamp = timeStampOf(row);
      entry.position = sqlite3_column_int64(row, kPosition);
      // Parsed already: a TEXT or BLOB value in the one format, no zero byte.
      entry.modified = copyColumn(row, kModified, entry.modifiedLength);
      entry.name = copyColumn(row, kName, entry.nameLength);
      entry.groupPath = copyColumn(row, kGroupPath, entry.groupPathLength);
      entry.text = copyColumn(row, kSource, entry.textLength);
      ++loaded;
    }
    if ((rc & 0xff) == SQLITE_TOOBIG) {
      statement.finalize();
      raiseTooBig(loaded);
    }
    if (rc != SQLITE_DONE) raiseSqliteFailure(rc);
  }

  const char* fileName_;
  std::string quotedName_;
  std::uint64_t fileBytes_;   // the library's and its log's, when the load began
  std::uint64_t textBudget_;  // what the texts not yet loaded may come to
  FuncListBuilder& builder_;
  Connection db_;
};

// Loads the library into the list. A writer that starts while it is read,
// where no reader slots could be held for it, can change pages under the
// reader; so the library and its side files are looked at before and
// after, and a load during which they changed is made again, up to
// kReadAttempts times: the writer then has its shared memory, whose slots
// the next load holds.
void readLibrary(const char* fileName, FuncListStorage& list) {
  checkLibraryFile(fileName);
  for (int attempt = 1;; ++attempt) {
    FuncListBuilder builder;
    const LibraryLook before = lookAtLibrary(fileName);
    const bool slotsHeld = LibraryLoad(fileName, before, builder).load();
    if (slotsHeld || lookAtLibrary(fileName) == before) {
      builder.handOver(list);
      return;
    }
    if (attempt == kReadAttempts) {
      raiseFailure(kLibraryFileError,
                   "Function library " + quoted(fileName) + " changed while it was read, " +
                       decimal(kReadAttempts) +
                       " times: a program is writing to it. Run again when it has finished");
    }
  }
}

}  // namespace
}  // namespace quill::funcdll

extern "C" FUNCDLL_API int ReadAllFuncFromFile(FuncList* list, const char* fileName) {
  auto& storage = *static_cast<quill::funcdll::FuncListStorage*>(list);
  quill::funcdll::clearFuncList(storage);
  quill::funcdll::readLibrary(fileName, storage);
  return 1;
}
