/*
 * Hashes a message that arrives in pieces. update first completes a partly filled block, then
 * compresses whole blocks straight from the caller's memory and keeps the rest, at most 63 bytes,
 * in block_. finish sends the padding through update as well and then reads the digest from the
 * state words, most significant byte first.
 */
#include "common/sha256.h"

#include <algorithm>
#include <cstring>

#include "common/sha256_blocks.h"

namespace quill {

void Sha256::update(std::string_view bytes) noexcept {
  totalBytes_ += bytes.size();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  if (used_ > 0) {
    const std::size_t taken = std::min(left, block_.size() - used_);
    std::memcpy(block_.data() + used_, data, taken);
    used_ += taken, data += taken, left -= taken;
    if (used_ < block_.size()) return;
    compressSha256Blocks(state_.data(), block_.data(), 1);
    used_ = 0;
  }
  const std::size_t blocks = left / block_.size();
  if (blocks > 0) compressSha256Blocks(state_.data(), data, blocks);
  data += blocks * block_.size();
  left -= blocks * block_.size();
  std::memcpy(block_.data(), data, left);
  used_ = left;
}

Sha256::Digest Sha256::finish() noexcept {
  // Must be taken before the padding, because update counts those bytes too.
  const uint64_t bits = totalBytes_ * 8;
  // 72 bytes is the longest padding: with used_ = 56, zeros is 120 - 56 = 64 and the length adds
  // 8. With used_ = 55 it is 1 + 8 = 9.
  uint8_t padding[72] = {0x80};
  // One 0x80 byte, zeros up to 56 bytes in the block, then the length.
  const std::size_t zeros = (used_ < 56 ? 56 : 120) - used_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  update(std::string_view(reinterpret_cast<const char*>(padding), zeros + 8));
  Digest digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string hexDigest(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hexDigest(hash.finish());
}

}  // namespace quill
