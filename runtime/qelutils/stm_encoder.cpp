/*
 * Lays a stored object out as an ordered list of byte ranges: the framing sits in one string owned
 * by StmPieces, while keys and values stay in the caller's memory. The constructor makes one pass
 * over the fields, then checksums the ranges and adds the checksum as the last one; encodeStm
 * joins them. The bytes behind the fields must outlive the StmPieces that views them.
 */
#include "runtime/qelutils/stm_encoder.h"

#include <zlib.h>

#include <limits>

#include "common/failure.h"

namespace quill::runtime {
namespace {

// Low byte first on any host, so 1 becomes 01 00.
void appendU16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void appendU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t checkedLength(size_t length, const char* what) {
  if (length > std::numeric_limits<uint32_t>::max()) {
    raiseFailure(kRuntimeError, std::string("Stored object too large: ") + what + " exceeds 4 GiB");
  }
  return static_cast<uint32_t>(length);
}

// zlib's crc32 takes at most UInt bytes per call.
uLong crc32Update(uLong crc, std::string_view bytes) {
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    const uInt chunk =
        left > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max() : static_cast<uInt>(left);
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return crc;
}

}  // namespace

StmPieces::StmPieces(unsigned char format, const std::vector<StmField>& fields) {
  // 12 bytes of header, 8 of lengths per field, 4 of CRC: reserved up front
  // so the views into the framing stay valid.
  framing_.reserve(12 + 8 * fields.size() + 4);
  const auto framed = [this](size_t from) {
    pieces_.emplace_back(framing_.data() + from, framing_.size() - from);
  };
  size_t from = framing_.size();
  framing_.append(kStmMagic, sizeof kStmMagic);
  appendU16(framing_, kStmVersion);
  framing_.push_back(static_cast<char>(format));
  framing_.push_back('\0');
  appendU32(framing_, checkedLength(fields.size(), "field count"));
  for (const StmField& field : fields) {
    appendU32(framing_, checkedLength(field.key.size(), "field key"));
    // The run of framing ends here because the key lies in other memory. One field with key "ab"
    // and value "xyz" gives pieces of 16, 2, 4, 3 and 4 bytes.
    framed(from);
    pieces_.push_back(field.key);
    from = framing_.size();
    appendU32(framing_, checkedLength(field.value.size(), "field value"));
    framed(from);
    pieces_.push_back(field.value);
    from = framing_.size();
  }
  // True only without fields, when the 12 header bytes are not a piece yet.
  if (from != framing_.size()) framed(from);
  uLong crc = crc32(0L, Z_NULL, 0);
  // Covers the header and lengths as well as the contents, and must run before the checksum's own
  // bytes become a piece.
  for (const std::string_view piece : pieces_) crc = crc32Update(crc, piece);
  from = framing_.size();
  appendU32(framing_, static_cast<uint32_t>(crc));
  framed(from);
}

std::string encodeStm(unsigned char format, const std::vector<StmField>& fields) {
  const StmPieces file(format, fields);
  std::string out;
  for (const std::string_view piece : file.pieces()) out.append(piece);
  return out;
}

}  // namespace quill::runtime
