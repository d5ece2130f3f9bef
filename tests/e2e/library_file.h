// Builds function library files for the tests with SQLite directly, with
// any stored values (text, NULL, BLOB, integers) and with the schema
// deliberately broken where a test needs a bad library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::e2e {

// One stored value, with its SQLite storage class.
struct Cell {
  enum class Kind { kNull, kText, kBlob, kInteger };
  Kind kind = Kind::kNull;
  std::string bytes;   // kText, kBlob: stored exactly, zero bytes included
  int64_t number = 0;  // kInteger
};

Cell text(std::string bytes);
Cell blob(std::string bytes);
Cell null();
Cell integer(int64_t number);

struct FunctionRow {
  Cell name;
  Cell groupPath = text("");
  Cell modified = text("2021-03-04 09:15:50");
  Cell source = text("");
  std::optional<int64_t> position;  // default: one more than the row before
};

// A row with text values.
FunctionRow function(std::string name, std::string source = "", std::string groupPath = "",
                     std::string modified = "2021-03-04 09:15:50");

struct LibrarySchema {
  int64_t applicationId = 1363561521;  // 'QFL1'
  int64_t userVersion = 1;
  bool withTable = true;
  // Columns of `functions`, in this order; a test leaves one out to break it.
  std::vector<std::string> columns = {"position", "name", "group_path", "modified", "source"};
  std::string extraSql;  // run after the table is made (more tables, say)
};

// Writes a new library at `path` (an existing file is replaced) holding the
// rows in the order given. Raises std::runtime_error when SQLite fails.
void writeLibrary(const std::string& path, const std::vector<FunctionRow>& rows,
                  const LibrarySchema& schema = {});

struct StoredFunction {
  std::optional<std::string> name;
  std::optional<std::string> groupPath;
  std::optional<std::string> modified;
  std::optional<std::string> source;
};

// The rows of a library's `functions` table ORDER BY position (as bytes).
std::vector<StoredFunction> readLibrary(const std::string& path);

}  // namespace quill::e2e
