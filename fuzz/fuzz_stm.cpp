// The ".stm" bytes: every list of fields, keys and values holding any
// bytes, encodes to a file that the tests' reader gives back field by
// field; and the reader, on any bytes, gives either fields or an error
// text, never a crash. A file the reader accepts is the encoding of what it
// read, byte for byte: the format leaves no choice.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/qelutils/stm_encoder.h"
#include "tests/support/stm_reader.h"

namespace {

using quill::fuzz::fail;
using quill::fuzz::shown;

std::vector<quill::runtime::StmField> viewsOf(
    const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<quill::runtime::StmField> views;
  views.reserve(fields.size());
  for (const auto& [key, value] : fields) views.push_back({key, value});
  return views;
}

void checkReaderOnRawBytes(std::string_view bytes) {
  const quill::test::StmParseResult result = quill::test::parseStm(bytes);
  if (!result.content) {
    if (result.error.empty()) fail("parseStm rejects " + shown(bytes) + " without an error text");
    return;
  }
  const std::string again =
      quill::runtime::encodeStm(result.content->format, viewsOf(result.content->fields));
  if (again != bytes) fail("parseStm accepts " + shown(bytes) + ", which re-encodes as " + shown(again));
}

void checkEncodingReadsBack(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::vector<std::pair<std::string, std::string>> fields;
  while (provider.remaining_bytes() > 0 && fields.size() < 64) {
    std::string key = provider.ConsumeRandomLengthString(64);
    std::string value = provider.ConsumeRandomLengthString(4096);
    fields.emplace_back(std::move(key), std::move(value));
  }
  const std::string bytes = quill::runtime::encodeStm(2, viewsOf(fields));
  const quill::test::StmParseResult result = quill::test::parseStm(bytes);
  if (!result.content)
    fail("the encoding of " + std::to_string(fields.size()) + " fields is rejected: " + result.error);
  if (result.content->version != 1 || result.content->format != 2) fail("version or format byte changed");
  if (result.content->fields != fields) {
    fail("the encoding of " + std::to_string(fields.size()) + " fields reads back as " +
         std::to_string(result.content->fields.size()) + " different ones");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkReaderOnRawBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  checkEncodingReadsBack(data, size);
  return 0;
}
