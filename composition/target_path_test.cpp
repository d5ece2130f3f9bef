/*
 * Runs one composer through entries whose group path repeats, changes, becomes empty and comes
 * back, so that levels kept from the entry before must be reused or replaced correctly.
 */
#include "composition/target_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_codec.h"
#include "tests/support/platform_expectations.h"

namespace quill {
namespace {

TEST(TargetPathComposerTest, EachEntryGetsTheLevelsOfItsOwnGroup) {
  platform::selectCodePage();
  TargetPathComposer composer("out", true);
  const struct {
    const char* groupPath;
    const char* path;
  } entries[] = {{"A;B", "out/A/B/f.qef"}, {"A;B", "out/A/B/f.qef"}, {"", "out/f.qef"},
                 {"A;B", "out/A/B/f.qef"}, {nullptr, "out/f.qef"},   {"..", "out/../f.qef"},
                 {"C", "out/C/f.qef"}};
  for (const auto& e : entries) {
    FuncEntry entry{};
    entry.name = "f";
    entry.groupPath = e.groupPath;
    const TargetPath target = composer.composeTargetPath(entry);
    EXPECT_EQ(target.path, test::systemPath(e.path));
    // "out/../f.qef" resolves to a place beside "out", so the ".." row alone is not contained; a
    // null group path counts as empty.
    EXPECT_EQ(target.contained, std::string(e.groupPath ? e.groupPath : "") != "..") << e.path;
  }
}

}  // namespace
}  // namespace quill
