// What the arena and its block supply ask of the operating system about
// memory: aligned blocks, and hints about how their pages are backed. One
// implementation file per platform.
#pragma once

#include <cstddef>

namespace quill::funcdll {

// size bytes at the given alignment (a power of two, at least
// sizeof(void*)), or null when no memory is left. Freed with freeAligned,
// and with nothing else.
void* allocateAligned(std::size_t size, std::size_t alignment) noexcept;
void freeAligned(void* block) noexcept;

// Asks for the block's pages to be backed by huge pages, which saves most
// of the page faults of filling it. Only a hint: it may be refused, and
// some systems have nothing of the kind.
void adviseHugePages(void* block, std::size_t size) noexcept;

// Faults the pages of the range in as a write would, without writing, so
// a page that is being filled meanwhile is left as it is. False when the
// system cannot do that (or has no memory for the pages now): the first
// writes will then fault the pages in themselves.
bool populatePages(void* start, std::size_t size) noexcept;

}  // namespace quill::funcdll
