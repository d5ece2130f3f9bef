/*
 * Builds small files in memory and checks that parseStm reads a whole one and refuses damaged
 * ones. le32, field, header and withCrc put the bytes together in file order. damagedCases spoils
 * one part in each row, and DamagedStm looks for the matching words in the error.
 */
#include "tests/support/stm_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace {

// Lowest byte first: 99 becomes 63 00 00 00 in hexadecimal.
std::string le32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

std::string withCrc(std::string body) {
  // Computed over the body as given, damage included, so the sum itself is right in the rows that
  // spoil another part.
  const auto crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return body + le32(crc);
}

// "QSTM", version 1, format 2, zero byte, then the count and the fields.
std::string header() { return std::string("QSTM\x01\x00\x02\x00", 8); }

std::string field(const std::string& key, const std::string& value) {
  return le32(static_cast<uint32_t>(key.size())) + key + le32(static_cast<uint32_t>(value.size())) + value;
}

TEST(StmReader, ReadsTheFieldsInFileOrder) {
  // The value with a zero byte inside shows that the stored length bounds a text, not a
  // terminator; hence the explicit size 3.
  const auto result = quill::test::parseStm(
      withCrc(header() + le32(2) + field("name", "Calc") + field("source", std::string("a\0b", 3))));
  ASSERT_TRUE(result.content) << result.error;
  EXPECT_EQ(result.content->version, 1);
  EXPECT_EQ(result.content->format, 2);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(result.content->fields, (Fields{{"name", "Calc"}, {"source", std::string("a\0b", 3)}}));
}

struct DamagedCase {
  const char* what;
  std::string bytes;
  const char* errorPart;
};
QUILL_PRINTS_AS_ITS_WHAT(DamagedCase)

std::vector<DamagedCase> damagedCases() {
  const std::string oneField = field("k", "v");
  std::string flipped = withCrc(header() + le32(1) + oneField);
  // The last four bytes are the CRC, so size - 5 is the end of the body: 'v' (0x76) becomes 'w'
  // (0x77).
  flipped[flipped.size() - 5] ^= 0x01;  // the value byte, CRC unchanged
  // With a count of 2 over one field, the CRC's bytes are taken for the key length of field 1.
  // With a count of 0, the first four bytes of the field are taken for the CRC, and 10 bytes
  // remain: 6 of the field and 4 of the real CRC.
  return {
      {"empty", "", "magic"},
      {"magic", withCrc("QSTN" + header().substr(4) + le32(0)), "magic"},
      {"version", withCrc(std::string("QSTM\x02\x00\x02\x00", 8) + le32(0)), "version 2"},
      {"format", withCrc(std::string("QSTM\x01\x00\x03\x00", 8) + le32(0)), "format byte 3"},
      {"reserved byte", withCrc(std::string("QSTM\x01\x00\x02\x01", 8) + le32(0)), "reserved byte"},
      {"count above the fields", withCrc(header() + le32(2) + oneField), "field 1"},
      {"count below the fields", withCrc(header() + le32(0) + oneField), "CRC-32"},
      {"key length past the end", withCrc(header() + le32(1) + le32(99) + "k"), "key length 99"},
      {"value length past the end", withCrc(header() + le32(1) + le32(1) + "k" + le32(99)),
       "value length 99"},
      {"changed byte", flipped, "CRC-32"},
      {"no CRC", header() + le32(0), "truncated CRC-32"},
      {"byte after the CRC", withCrc(header() + le32(0)) + "x", "after the CRC-32"},
  };
}

class DamagedStm : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedStm, IsRefusedWithThePartNamed) {
  const auto result = quill::test::parseStm(GetParam().bytes);
  EXPECT_FALSE(result.content);
  EXPECT_NE(result.error.find(GetParam().errorPart), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Parts, DamagedStm, ::testing::ValuesIn(damagedCases()), quill::test::CaseName());

}  // namespace
