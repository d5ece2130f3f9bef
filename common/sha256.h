// SHA-256 (FIPS 180-4) of byte strings: how a file's bytes are told apart
// from a function's text without keeping either.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // Adds bytes to the message; may be called any number of times.
  void update(std::string_view bytes) noexcept;
  // The digest of everything added. The object is spent afterwards.
  Digest finish() noexcept;

 private:
  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> block_{};
  std::size_t used_ = 0;  // bytes waiting in block_
  uint64_t totalBytes_ = 0;
};

// The digest of bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// A digest as 64 lower-case hexadecimal digits.
std::string hexDigest(const Sha256::Digest& digest);

}  // namespace quill
