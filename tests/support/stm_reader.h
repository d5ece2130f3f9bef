// Reads a ".stm" stored-object file back and checks every part of it, so a
// test can compare what an export wrote field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::test {

struct StmContent {
  uint16_t version = 0;
  unsigned char format = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // key, value, in file order
};

struct StmParseResult {
  std::optional<StmContent> content;  // set when the bytes are a valid file
  std::string error;                  // else what is wrong, naming the byte offset
};

// Checks the magic "QSTM", version 1, format byte 2, the zero byte, the field
// count against the fields present, every length against the bytes left, the
// CRC-32 of everything before it, and that nothing follows it.
StmParseResult parseStm(std::string_view bytes);

// parseStm of the file's bytes; a file that cannot be read gives an error
// naming it.
StmParseResult readStmFile(const std::string& path);

}  // namespace quill::test
