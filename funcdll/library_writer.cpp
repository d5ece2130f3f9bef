// Writing a function library: every row goes into a temporary database
// beside the target, which replaces the target by rename only once it is
// complete, so a failed or abandoned write leaves the target as it was.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/failure.h"
#include "common/system_error.h"
#include "funcdll/include/funcdll.h"
#include "funcdll/library_file.h"
#include "funcdll/library_format.h"
#include "funcdll/modified_value.h"
#include "funcdll/sqlite_support.h"
#include "platform/replacement_file.h"

namespace {

// The header values and the table that make a SQLite file a function
// library, in one transaction. The rollback journal is off: the temporary
// file is thrown away whole on failure, so nothing needs rolling back, and
// no journal file appears beside the target.
std::string schema() {
  using namespace quill::funcdll;
  return std::string("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;") +
         "PRAGMA application_id = " + decimal(kApplicationId) + ";" +
         "PRAGMA user_version = " + decimal(kUserVersion) + ";" + "BEGIN;" + kCreateTable + ";";
}

}  // namespace

struct FuncLibraryWriter {
  enum class State { kOpen, kCommitted, kAbandoned };

  std::string path;
  quill::platform::ReplacementFile file;  // the library until it is committed
  quill::funcdll::Connection db;
  quill::funcdll::Statement insert;
  int64_t nextPosition = 1;
  State state = State::kOpen;

  std::string quotedPath() const { return "\"" + path + "\""; }

  // Drops the temporary file; the writer takes no more rows.
  void abandon() noexcept {
    insert.finalize();
    db.close();
    file.discard();
    state = State::kAbandoned;
  }

  // Abandons the write and raises the failure: lack of memory as
  // OutOfMemory, everything else as LibraryFileError.
  [[noreturn]] void fail(int rc, const std::string& what, const std::string& reason) {
    abandon();
    quill::funcdll::raiseIfOutOfMemory(rc);
    quill::raiseFailure(quill::kLibraryFileError,
                        "Cannot " + what + " function library " + quotedPath() + ": " + reason);
  }

  void requireOpen(const char* what) const {
    if (state == State::kOpen) return;
    quill::raiseFailure(quill::kLibraryFileError,
                        std::string("Cannot ") + what + " function library " + quotedPath() +
                            (state == State::kCommitted ? ": it has been written already"
                                                        : ": it was abandoned after an earlier failure"));
  }
};

extern "C" FUNCDLL_API FuncLibraryWriter* CreateFuncLibrary(const char* path) {
  auto writer = std::make_unique<FuncLibraryWriter>();
  writer->path = path;
  // SQLite opens the new file by its name, once it has been closed here.
  int error = writer->file.create(writer->path);
  if (error == 0) error = writer->file.close();
  if (error != 0) {
    quill::raiseFailure(quill::kLibraryFileError,
                        quill::describeSystemError("create function library", writer->path, error));
  }

  const std::string name = quill::funcdll::sqliteFileName(writer->file.path().c_str());
  int rc = sqlite3_open_v2(name.c_str(), writer->db.out(), SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) writer->fail(rc, "create", writer->db.message());
  rc = sqlite3_exec(writer->db.get(), schema().c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) writer->fail(rc, "create", writer->db.message());
  rc = sqlite3_prepare_v2(writer->db.get(), quill::funcdll::kInsertRow, -1, writer->insert.out(), nullptr);
  if (rc != SQLITE_OK) writer->fail(rc, "create", writer->db.message());
  return writer.release();
}

namespace {

// A malformed time is the caller's mistake, not a failed write: the row is
// refused and the library stays open for the next one.
void requireModifiedValue(FuncLibraryWriter* writer, const char* name, const char* modified) {
  if (modified == nullptr || quill::funcdll::parseModifiedValue(modified)) return;
  quill::raiseFailure(quill::kLibraryFileError, "Cannot add function \"" + std::string(name ? name : "") +
                                                    "\" to function library " + writer->quotedPath() +
                                                    ": malformed modified value \"" + modified + "\"");
}

// Inserts one row; modified null binds NULL. A position already taken is
// refused like a malformed value: the library stays open.
void insertRow(FuncLibraryWriter* writer, int64_t position, const char* name, const char* groupPath,
               const char* modified, const char* source, size_t sourceLength) {
  sqlite3_stmt* insert = writer->insert.get();
  sqlite3_bind_int64(insert, 1, position);
  sqlite3_bind_text(insert, 2, name, -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 3, groupPath, -1, SQLITE_STATIC);
  sqlite3_bind_text(insert, 4, modified, -1, SQLITE_STATIC);
  int rc = source == nullptr
               ? sqlite3_bind_null(insert, 5)
               : sqlite3_bind_text64(insert, 5, source, sourceLength, SQLITE_STATIC, SQLITE_UTF8);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  // The bound texts belong to the caller and are gone after the return.
  const std::string reason = rc == SQLITE_OK ? std::string() : writer->db.message();
  sqlite3_reset(insert);
  sqlite3_clear_bindings(insert);
  // The table's one constraint is its primary key, the position.
  if ((rc & 0xff) == SQLITE_CONSTRAINT) {
    quill::raiseFailure(quill::kLibraryFileError, "Cannot add function \"" + std::string(name ? name : "") +
                                                      "\" to function library " + writer->quotedPath() +
                                                      ": its position is taken");
  }
  if (rc != SQLITE_OK) writer->fail(rc, "write", reason);
  // At the largest position the next AddFuncToLibrary finds it taken.
  if (position >= writer->nextPosition)
    writer->nextPosition = position == INT64_MAX ? position : position + 1;
}

}  // namespace

extern "C" FUNCDLL_API void AddFuncToLibrary(FuncLibraryWriter* writer, const char* name,
                                             const char* groupPath, const char* modified, const char* source,
                                             size_t sourceLength) {
  writer->requireOpen("add a function to");
  requireModifiedValue(writer, name, modified);
  const char* stored = modified != nullptr && *modified != '\0' ? modified : nullptr;
  insertRow(writer, writer->nextPosition, name, groupPath, stored, source, sourceLength);
}

extern "C" FUNCDLL_API void AddFuncToLibraryAt(FuncLibraryWriter* writer, int64_t position, const char* name,
                                               const char* groupPath, const char* modified,
                                               const char* source, size_t sourceLength) {
  writer->requireOpen("add a function to");
  requireModifiedValue(writer, name, modified);
  insertRow(writer, position, name, groupPath, modified, source, sourceLength);
}

extern "C" FUNCDLL_API void CommitFuncLibrary(FuncLibraryWriter* writer) {
  writer->requireOpen("write");
  writer->insert.finalize();
  int rc = sqlite3_exec(writer->db.get(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) writer->fail(rc, "write", writer->db.message());
  rc = writer->db.close();
  if (rc != SQLITE_OK) writer->fail(rc, "write", sqlite3_errstr(rc));

  // The rename must not become durable before the data it points to.
  int error = writer->file.sync();
  if (error != 0) writer->fail(SQLITE_OK, "write", quill::systemErrorText(error));
  error = writer->file.moveIntoPlace(true);
  if (error != 0) writer->fail(SQLITE_OK, "replace", quill::systemErrorText(error));
  writer->state = FuncLibraryWriter::State::kCommitted;
}

extern "C" FUNCDLL_API void FreeFuncLibrary(FuncLibraryWriter* writer) {
  if (writer == nullptr) return;
  if (writer->state == FuncLibraryWriter::State::kOpen) writer->abandon();
  delete writer;
}
