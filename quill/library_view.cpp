/*
 * Loads a library into a list that the Library object owns, and describes each entry by views and
 * a pointer into that list. Selection then returns pointers to those descriptions, so the Library
 * must outlive whatever selectFunctions returns.
 */
#include "quill/library_view.h"

#include "filter/name_filter.h"
#include "funclib/func_library.h"

namespace quill::cli {
namespace {

std::string_view storedText(const char* address, size_t length) {
  return address == nullptr ? std::string_view() : std::string_view(address, length);
}

Function describe(const FuncList& list, int index) {
  const FuncEntry& entry = entryAt(list, index);
  Function function;
  function.index = index;
  function.entry = &entry;
  function.position = entry.position;
  function.name = entryText(entry.name);
  function.groupPath = entryText(entry.groupPath);
  function.written = entryText(entry.text);
  function.storedName = storedText(entry.name, entry.nameLength);
  function.storedGroupPath = storedText(entry.groupPath, entry.groupPathLength);
  function.storedSource = storedText(entry.text, entry.textLength);
  // Without the test a NULL would become an empty text, and the two could no longer be told apart.
  if (entry.modified != nullptr) function.modified = storedText(entry.modified, entry.modifiedLength);
  return function;
}

}  // namespace

Library::Library(const std::string& fileName) : list_(NewFuncList()) {
  try {
    ReadAllFuncFromFile(list_, fileName.c_str());
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the list must be freed here.
    FreeFuncList(list_);
    throw;
  }
  const int count = list_->count;
  // A negative count cast to size_t would ask for an enormous reservation.
  functions_.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int index = 0; index < count; ++index) functions_.push_back(describe(*list_, index));
}

Library::~Library() { FreeFuncList(list_); }

std::vector<const Function*> selectFunctions(const Library& library, const std::string& pattern) {
  std::vector<const Function*> selected;
  if (!isNamePatternInForce(pattern)) {
    for (const Function& function : library.functions()) selected.push_back(&function);
    return selected;
  }
  const NameFilter filter(pattern);
  // Checked before matching, so that a bad pattern is reported and not taken for one that matches
  // nothing.
  if (!filter.compileError().empty()) throw PatternError(filter.compileError());
  for (const Function& function : library.functions())
    if (filter.matchesNamePattern(function.entry->name)) selected.push_back(&function);
  return selected;
}

}  // namespace quill::cli
