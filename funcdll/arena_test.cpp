#include "funcdll/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "funcdll/block_supply.h"
#include "funcdll/page_memory.h"
#include "tests/support/case_table.h"

namespace quill::funcdll {
namespace {

// The bytes of text i: its length and contents both follow from i, so that
// a text overwritten or moved by a later allocation shows.
std::string textOf(std::size_t i) {
  const std::size_t length = (i * 7919) % 3000 + (i % 97 == 0 ? 70000 : 0);
  std::string text(length, '\0');
  for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>('a' + (i + k) % 26);
  return text;
}

TEST(ArenaTest, KeepsEveryTextWhileLaterBlocksAreFaultedIn) {
  // About 60 MiB: many shared blocks, so the helpers populate blocks while
  // others are being filled, and requests large enough for blocks of their
  // own in between.
  constexpr std::size_t kTexts = 40000;
  Arena arena;
  std::vector<const char*> copies;
  for (std::size_t i = 0; i < kTexts; ++i) {
    const std::string text = textOf(i);
    copies.push_back(arena.copyText(text.data(), text.size()));
    if (i % 1000 == 0) {
      auto* record = static_cast<uint64_t*>(arena.allocate(sizeof(uint64_t), alignof(uint64_t)));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % alignof(uint64_t), 0u);
      *record = i;
    }
  }
  arena.doneFilling();
  const std::string late = "allocated after the helpers stopped";
  const char* lateCopy = arena.copyText(late.data(), late.size());

  for (std::size_t i = 0; i < kTexts; ++i) {
    const std::string expected = textOf(i);
    ASSERT_EQ(std::string(copies[i], expected.size()), expected) << "text " << i;
    ASSERT_EQ(copies[i][expected.size()], '\0') << "text " << i;
  }
  EXPECT_STREQ(lateCopy, late.c_str());

  // Released and used again: the arena starts over with a new supply.
  arena.release();
  EXPECT_STREQ(arena.copyText("x", 1), "x");
}

struct SupplyCase {
  std::size_t helpers;
  std::size_t pieceSize;
};

std::string describe(const SupplyCase& c) {
  return "helpers " + std::to_string(c.helpers) + ", pieces of " + std::to_string(c.pieceSize);
}

void PrintTo(const SupplyCase& c, std::ostream* os) { *os << describe(c); }

const SupplyCase kSupplyCases[] = {
    {0, 1u << 18},
    {1, 1u << 18},
    {4, 1u << 18},
    // Pieces that start off a page boundary: the kernel refuses to populate
    // them, and the helpers give up.
    {2, 1000},
};

class BlockSupplyTest : public ::testing::TestWithParam<SupplyCase> {
 protected:
  ~BlockSupplyTest() override {
    for (unsigned char* block : blocks_) freeAligned(block);
  }
  std::vector<unsigned char*> blocks_;  // freed when the test ends, however it ends
};

TEST_P(BlockSupplyTest, HandsOutDistinctAlignedBlocksWithAndWithoutHelpers) {
  constexpr std::size_t kBlockSize = 1u << 20;
  BlockSupply supply({.blockSize = kBlockSize,
                      .alignment = 1u << 16,
                      .ahead = 3,
                      .pieceSize = GetParam().pieceSize,
                      .helpers = GetParam().helpers});
  for (int i = 0; i < 12; ++i) {
    auto* block = static_cast<unsigned char*>(supply.take());
    ASSERT_NE(block, nullptr);
    blocks_.push_back(block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (1u << 16), 0u);
    for (std::size_t k = 0; k < kBlockSize; k += 4096) block[k] = static_cast<unsigned char>(i + 1);
  }
  supply.finish();
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    for (std::size_t k = 0; k < kBlockSize; k += 4096) ASSERT_EQ(blocks_[i][k], i + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Supplies, BlockSupplyTest, ::testing::ValuesIn(kSupplyCases),
                         [](const ::testing::TestParamInfo<SupplyCase>& info) {
                           return test::caseName(describe(info.param), info.index);
                         });

}  // namespace
}  // namespace quill::funcdll
