/*
 * Checks the hash against known digests, with each message given whole and then in pieces. A
 * further test runs both block compressors on the same generated data and expects equal states.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/sha256_blocks.h"

namespace quill {
namespace {

struct Vector {
  // A std::string rather than a C string, because one message starts with a zero byte.
  std::string message;
  const char* digest;
};

// The FIPS 180-4 examples, the padding edges (55, 56 and 64 bytes, where the
// length moves to a block of its own) and a million bytes.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {std::string("\0\xff\n", 3), "712450d3c4a79eea9509e75dc1dacdeff58034df538536cfae2da882bd8a0c50"},
};

// Shown by its length, not by the bytes of its strings.
void PrintTo(const Vector& vector, std::ostream* out) { *out << vector.message.size() << " bytes"; }

class Sha256Vectors : public testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, GivesTheKnownDigest) { EXPECT_EQ(sha256Hex(GetParam().message), GetParam().digest); }

TEST_P(Sha256Vectors, GivesTheSameDigestInPiecesOfEverySize) {
  const std::string& message = GetParam().message;
  // 1 fills a block byte by byte, 7 and 63 make pieces straddle block ends, and 65 sends a whole
  // block past the buffer and leaves a byte waiting.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{65}}) {
    Sha256 hash;
    // For the empty message the loop does not run, so finish works on a fresh object.
    for (std::size_t at = 0; at < message.size(); at += piece)
      hash.update(std::string_view(message).substr(at, piece));
    EXPECT_EQ(hexDigest(hash.finish()), GetParam().digest) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Sha256, Sha256Vectors, testing::ValuesIn(kVectors));

TEST(Sha256Blocks, TheProcessorsExtensionsGiveWhatThePortableCodeGives) {
  // Several blocks in one call also test that the state is carried from block to block.
  std::string data(std::size_t{64} * 37, '\0');
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed gives the same data in each run; the shift
  // drops its low bits, which repeat after short periods.
  for (char& c : data) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // Any eight words will do as a start, as long as both sides get the same ones.
  uint32_t portable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t extended[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  compressSha256BlocksPortably(portable, bytes, 37);
  // Without the extensions there is nothing to compare, so the test counts as skipped, not passed.
  if (!compressSha256BlocksWithExtensions(extended, bytes, 37)) GTEST_SKIP() << "no SHA extensions here";
  EXPECT_EQ(std::vector<uint32_t>(extended, extended + 8), std::vector<uint32_t>(portable, portable + 8));
}

}  // namespace
}  // namespace quill
