/*
 * Takes aligned blocks from the C library's allocator and passes paging requests to the kernel
 * through madvise.
 */
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "funcdll/page_memory.h"

namespace quill::funcdll {

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
  // aligned_alloc takes only whole multiples of the alignment.
  if (size > SIZE_MAX - (alignment - 1)) return nullptr;
  // The mask rounds up for powers of two: 100 bytes at 64 give 163 & ~63 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1));
}

void freeAligned(void* block) noexcept { std::free(block); }

void adviseHugePages(void* block, std::size_t size) noexcept { ::madvise(block, size, MADV_HUGEPAGE); }

bool populatePages(void* start, std::size_t size) noexcept {
  return ::madvise(start, size, MADV_POPULATE_WRITE) == 0;
}

}  // namespace quill::funcdll
