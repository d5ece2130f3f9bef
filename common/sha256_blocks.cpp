/*
 * Folds whole 64-byte blocks into eight state words, stored in the order a to h. The entry point
 * tries the processor's SHA instructions first and falls back on the portable rounds when they are
 * absent. Both ways read the message as big-endian words, extend 16 words to 64, run 64 rounds and
 * add the outcome to the state from before the block, so blocks must be taken in order.
 */
#include "common/sha256_blocks.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace quill {
namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31: a shift by 32 would be undefined.
constexpr uint32_t rotr(uint32_t x, int n) noexcept { return x >> n | x << (32 - n); }

void compressOneBlock(uint32_t* state, const uint8_t* block) noexcept {
  uint32_t w[64];
  for (size_t i = 0; i < 16; ++i) {
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ w[i - 15] >> 3;
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ w[i - 2] >> 10;
    // Sums here and in the rounds wrap modulo 2^32, as the algorithm requires; unsigned arithmetic
    // gives that for free.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order matters: each variable takes its neighbour's value before that one is overwritten,
    // and e needs the old d.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

#if defined(__x86_64__)
// The four message words of group i (words 4i to 4i+3) from the four
// groups before it.
__attribute__((target("sha,ssse3,sse4.1"))) inline __m128i nextMessageWords(__m128i w4, __m128i w3,
                                                                            __m128i w2, __m128i w1) {
  // msg1 adds s0 of the next word to each of the four oldest, alignr picks the words seven places
  // back, and msg2 adds s1, using its own first two results for the last two. For group 4 the
  // first word is w0 + s0(w1) + w9 + s1(w14).
  return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4)), w1);
}

__attribute__((target("sha,ssse3,sse4.1"))) void compressWithExtensions(uint32_t* state, const uint8_t* data,
                                                                        std::size_t blocks) noexcept {
  // Reverses the bytes within each 32-bit word, since the load is little-endian: 61 62 63 80
  // becomes 0x61626380.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the state as ABEF and CDGH.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // The names list the lanes from highest to lowest, so the load, with a in the lowest lane, gives
  // dcba.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i w[16];
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < 4) {
        w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
      } else {
        w[i] = nextMessageWords(w[i - 4], w[i - 3], w[i - 2], w[i - 1]);
      }
      __m128i words =
          _mm_add_epi32(w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * i)));
      // One instruction does two rounds with the low two words and returns the new ABEF; the old
      // ABEF is then the new CDGH. So the variables swap roles here, and the second call swaps
      // them back after four rounds.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      // Brings the upper two words down to where the next instruction reads them.
      words = _mm_shuffle_epi32(words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Reverses the shuffles from before the loop, so that the state is stored as a to h again.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

// SHA (leaf 7, EBX bit 29), SSSE3 (leaf 1, ECX bit 9) and SSE4.1 (leaf 1,
// ECX bit 19), as the processor reports them.
bool hasShaExtensions() noexcept {
  // Asked once per process; the initialization of a local static is also thread-safe.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1u << 9)) == 0 || (c & (1u << 19)) == 0) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 29)) != 0;
  }();
  return has;
}
#endif

}  // namespace

void compressSha256BlocksPortably(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  for (; blocks > 0; --blocks, data += 64) compressOneBlock(state, data);
}

bool compressSha256BlocksWithExtensions(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
#if defined(__x86_64__)
  // Returns before state is touched, so the caller can still run the portable code on it.
  if (!hasShaExtensions()) return false;
  compressWithExtensions(state, data, blocks);
  return true;
#else
  (void)state, (void)data, (void)blocks;
  return false;
#endif
}

void compressSha256Blocks(uint32_t* state, const uint8_t* data, std::size_t blocks) noexcept {
  if (!compressSha256BlocksWithExtensions(state, data, blocks))
    compressSha256BlocksPortably(state, data, blocks);
}

}  // namespace quill
