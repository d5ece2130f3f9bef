// The tool's side of the function library component: reading the records
// that the component owns, in place. The tool never writes into them.
#pragma once

#include <cstring>
#include <string_view>

#include "funcdll/include/funcdll.h"

namespace quill {

// A text of an entry: the bytes up to its first zero; a null address is
// empty text.
inline std::string_view entryText(const char* address) noexcept {
  return address == nullptr ? std::string_view() : std::string_view(address, std::strlen(address));
}

// The entry of the given index, fetched afresh from the list's array.
inline const FuncEntry& entryAt(const FuncList& list, int index) noexcept { return *list.entries[index]; }

}  // namespace quill
