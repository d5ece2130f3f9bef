// A function library as quill looks at it: loaded through the function
// library component exactly as quillsep loads it, each function with what
// quillsep reads of it and with its row as stored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "funcdll/include/funcdll.h"

namespace quill::cli {

struct Function {
  int index = 0;  // in the list, which is the order of the positions
  const FuncEntry* entry = nullptr;
  int64_t position = 0;
  // What quillsep reads: each text up to its first zero byte.
  std::string_view name;
  std::string_view groupPath;
  std::string_view written;  // the bytes quillsep writes into the ".qef" file
  // The row as stored, zero bytes included; modified is nothing for NULL.
  std::string_view storedName;
  std::string_view storedGroupPath;
  std::string_view storedSource;
  std::optional<std::string_view> modified;
};

class Library {
 public:
  // Loads the file with NewFuncList and ReadAllFuncFromFile. Raises the
  // component's failure (LibraryFileError with its message) when the file
  // cannot be loaded.
  explicit Library(const std::string& fileName);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::vector<Function>& functions() const { return functions_; }

 private:
  FuncList* list_;
  std::vector<Function> functions_;
};

// A pattern that does not compile; the message is the one regerror gives.
class PatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The functions a quillsep run with this pattern takes, in list order:
// all of them for "" and "*", otherwise those whose name the pattern
// matches (quillsep's name filter). Raises PatternError for a pattern
// that does not compile, where quillsep would take none and say nothing.
std::vector<const Function*> selectFunctions(const Library& library, const std::string& pattern);

}  // namespace quill::cli
