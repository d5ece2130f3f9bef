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

// The file as the pieces to write one after the other: the framing bytes
// (magic, version, format byte, zero byte, field count, lengths, CRC-32) held
// here, the keys and values as views of the fields themselves, so that a
// large value is never copied.
class StmPieces {
 public:
  // Raises "RuntimeError" when a count or length does not fit 32 bits.
  StmPieces(unsigned char format, const std::vector<StmField>& fields);
  StmPieces(const StmPieces&) = delete;
  StmPieces& operator=(const StmPieces&) = delete;

  const std::vector<std::string_view>& pieces() const { return pieces_; }

 private:
  std::string framing_;  // never grows once a piece points into it
  std::vector<std::string_view> pieces_;
};

// The whole file in one string: the pieces joined.
std::string encodeStm(unsigned char format, const std::vector<StmField>& fields);

}  // namespace quill::runtime
