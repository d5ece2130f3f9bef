// A library's rows compared whole: the position and every value with its
// bytes and whether it is NULL, for tests that expect rows back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quill::e2e {

struct LibraryRow {
  int64_t position = 0;
  std::optional<std::string> name;
  std::optional<std::string> groupPath;
  std::optional<std::string> modified;
  std::optional<std::string> source;

  bool operator==(const LibraryRow&) const = default;
};

void PrintTo(const LibraryRow& row, std::ostream* os);

// The rows of a library's `functions` table ORDER BY position. Raises
// std::runtime_error when SQLite fails.
std::vector<LibraryRow> readLibraryRows(const std::string& path);

}  // namespace quill::e2e
