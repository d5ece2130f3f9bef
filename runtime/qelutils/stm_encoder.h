// The bytes of a ".stm" stored-object file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::runtime {

inline constexpr char kStmMagic[4] = {'Q', 'S', 'T', 'M'};
inline constexpr uint16_t kStmVersion = 1;

struct StmField {
  std::string_view key;
  std::string_view value;
};

// The whole file for the fields in the given order: magic, version, format
// byte, zero byte, field count, the fields, CRC-32 of all that. Raises
// "RuntimeError" when a count or length does not fit 32 bits.
std::string encodeStm(unsigned char format, const std::vector<StmField>& fields);

}  // namespace quill::runtime
