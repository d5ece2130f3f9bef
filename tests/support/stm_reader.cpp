/*
 * Parses the bytes of a stored-object file from front to back and stops at the first fault, with a
 * message that gives its offset. parseStm passes one Cursor through readHeader, readField for each
 * counted field and checkCrc; each starts where the one before stopped and returns a value only on
 * failure. readStmFile loads a file and puts its path before the error.
 */
#include "tests/support/stm_reader.h"

#include <zlib.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace quill::test {
namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  size_t offset() const { return offset_; }
  size_t left() const { return bytes_.size() - offset_; }

  bool take(size_t count, std::string_view& out) {
    // Compared with what is left, not by adding to offset_, so a length such as 0xFFFFFFFF cannot
    // wrap around. A failed take moves nothing.
    if (left() < count) return false;
    out = bytes_.substr(offset_, count);
    offset_ += count;
    return true;
  }

  bool takeU16(uint16_t& out) {
    std::string_view raw;
    if (!take(2, raw)) return false;
    out = static_cast<uint16_t>(byteAt(raw, 0) | (byteAt(raw, 1) << 8));
    return true;
  }

  bool takeU32(uint32_t& out) {
    std::string_view raw;
    if (!take(4, raw)) return false;
    out = 0;
    // Little-endian, with the last byte shifted in first: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) out = (out << 8) | byteAt(raw, static_cast<size_t>(i));
    return true;
  }

 private:
  // A plain char may be signed; without the cast, 0xFF could widen to 0xFFFFFFFF.
  static uint32_t byteAt(std::string_view raw, size_t i) { return static_cast<unsigned char>(raw[i]); }

  std::string_view bytes_;
  size_t offset_ = 0;
};

StmParseResult failAt(size_t offset, const std::string& what) {
  return StmParseResult{std::nullopt, what + " at offset " + std::to_string(offset)};
}

// Reads the header (magic, version, format byte, reserved byte) and the
// field count into `content` and `count`; the failure when one is wrong or
// cut short.
std::optional<StmParseResult> readHeader(Cursor& in, StmContent& content, uint32_t& count) {
  std::string_view raw;
  if (!in.take(4, raw) || raw != "QSTM") return failAt(0, "missing magic \"QSTM\"");
  if (!in.takeU16(content.version)) return failAt(in.offset(), "truncated version");
  // The cursor is already past the version here, so its fixed place is given: magic at 0, version
  // at 4, format at 6, reserved byte at 7, count at 8.
  if (content.version != 1) return failAt(4, "version " + std::to_string(content.version) + ", expected 1");
  if (!in.take(1, raw)) return failAt(in.offset(), "truncated format byte");
  content.format = static_cast<unsigned char>(raw[0]);
  if (content.format != 2) return failAt(6, "format byte " + std::to_string(content.format) + ", expected 2");
  if (!in.take(1, raw)) return failAt(in.offset(), "truncated reserved byte");
  if (raw[0] != '\0') return failAt(7, "reserved byte is not zero");
  if (!in.takeU32(count)) return failAt(in.offset(), "truncated field count");
  return std::nullopt;
}

// Reads field `i`, a key and a value each after its length, into
// `content`; the failure when one is cut short.
std::optional<StmParseResult> readField(Cursor& in, uint32_t i, StmContent& content) {
  // Fields count from 0, so "field 1" is the second.
  const std::string which = "field " + std::to_string(i);
  uint32_t length = 0;
  std::string_view key;
  std::string_view value;
  const size_t keyAt = in.offset();
  if (!in.takeU32(length)) return failAt(keyAt, which + ": truncated key length");
  // A length that is too large is reported at the offset of the length, not of the data after it.
  if (!in.take(length, key))
    return failAt(keyAt, which + ": key length " + std::to_string(length) + " past the end");
  const size_t valueAt = in.offset();
  if (!in.takeU32(length)) return failAt(valueAt, which + ": truncated value length");
  if (!in.take(length, value)) {
    return failAt(valueAt, which + ": value length " + std::to_string(length) + " past the end");
  }
  content.fields.emplace_back(std::string(key), std::string(value));
  return std::nullopt;
}

// Reads the CRC-32 that ends the file and checks it against that of every
// byte before it; the failure when it is missing, differs or is not last.
std::optional<StmParseResult> checkCrc(Cursor& in, std::string_view bytes) {
  // Where the CRC starts is also the number of bytes it covers.
  const size_t crcAt = in.offset();
  uint32_t stored = 0;
  if (!in.takeU32(stored)) return failAt(crcAt, "truncated CRC-32");
  // Checked before the sums are compared. A field count that is too low makes field bytes pass for
  // the CRC, and such a file is reported by what is left over.
  if (in.left() != 0) return failAt(in.offset(), std::to_string(in.left()) + " bytes after the CRC-32");
  const auto computed = static_cast<uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(crcAt)));
  if (computed != stored) {
    std::ostringstream text;
    text << std::hex << "CRC-32 0x" << stored << " does not match 0x" << computed;
    return failAt(crcAt, text.str());
  }
  return std::nullopt;
}

}  // namespace

StmParseResult parseStm(std::string_view bytes) {
  Cursor in(bytes);
  StmContent content;
  uint32_t count = 0;
  if (std::optional<StmParseResult> failed = readHeader(in, content, count)) return std::move(*failed);
  // `count` comes from the file and reserves no memory; one that is too large fails once the bytes
  // run out.
  for (uint32_t i = 0; i < count; ++i) {
    if (std::optional<StmParseResult> failed = readField(in, i, content)) return std::move(*failed);
  }
  if (std::optional<StmParseResult> failed = checkCrc(in, bytes)) return std::move(*failed);
  return StmParseResult{std::move(content), std::string()};
}

StmParseResult readStmFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return StmParseResult{std::nullopt, "cannot open \"" + path + "\""};
  std::ostringstream bytes;
  // An empty file sets the fail bit of `bytes`, not the bad bit of `file`, and goes on to
  // parseStm, which reports the missing magic.
  bytes << file.rdbuf();
  if (file.bad()) return StmParseResult{std::nullopt, "cannot read \"" + path + "\""};
  StmParseResult result = parseStm(bytes.str());
  if (!result.content) result.error = "\"" + path + "\": " + result.error;
  return result;
}

}  // namespace quill::test
