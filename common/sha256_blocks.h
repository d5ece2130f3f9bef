// The SHA-256 compression of whole 64-byte blocks: with the processor's
// SHA extensions where it has them (x86-64), portable code elsewhere. Both
// give the same state; the tests hold them to each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

// Runs blocks 64-byte blocks from data through the eight state words.
void compressSha256Blocks(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

// The two ways, for the tests.
void compressSha256BlocksPortably(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;
// False when the processor has no SHA extensions (state is then left).
bool compressSha256BlocksWithExtensions(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept;

}  // namespace quill
