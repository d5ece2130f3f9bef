#include <malloc.h>

#include "funcdll/page_memory.h"

namespace quill::funcdll {

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  return ::_aligned_malloc(size, alignment);
}

void freeAligned(void* block) noexcept { ::_aligned_free(block); }

// Large pages need a privilege that ordinary users lack and memory that
// is committed at once; the blocks keep ordinary pages.
void adviseHugePages(void*, std::size_t) noexcept {}

// Windows has no call that faults pages in without touching them, and a
// helper that wrote them could spoil what the loader is filling in: the
// loader's own writes fault them in.
bool populatePages(void*, std::size_t) noexcept { return false; }

}  // namespace quill::funcdll
