#include "stm_encoder.h"

#include <zlib.h>

#include <limits>

#include "failure.h"

namespace quill::runtime {
namespace {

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
uint32_t crc32Of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    const uInt chunk = left > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max()
                                                               : static_cast<uInt>(left);
    crc = crc32(crc, data, chunk);
    data += chunk;
    left -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

std::string encodeStm(unsigned char format, const std::vector<StmField>& fields) {
  size_t total = 4 + 2 + 1 + 1 + 4 + 4;
  for (const StmField& field : fields) total += 8 + field.key.size() + field.value.size();

  std::string out;
  out.reserve(total);
  out.append(kStmMagic, sizeof kStmMagic);
  appendU16(out, kStmVersion);
  out.push_back(static_cast<char>(format));
  out.push_back('\0');
  appendU32(out, checkedLength(fields.size(), "field count"));
  for (const StmField& field : fields) {
    appendU32(out, checkedLength(field.key.size(), "field key"));
    out.append(field.key);
    appendU32(out, checkedLength(field.value.size(), "field value"));
    out.append(field.value);
  }
  appendU32(out, crc32Of(out));
  return out;
}

}  // namespace quill::runtime
