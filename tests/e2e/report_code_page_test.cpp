// The bytes of the last-resort report on standard error when its message
// quotes a library's values: escaped in the terms of the character set the
// console shows, after the conversion to it, so that no conversion turns a
// character that was shown as it is into a control character.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/console_texts.h"
#include "tests/e2e/library_file.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/target_platform.h"
#include "tests/support/temp_dir.h"

namespace quill::e2e {
namespace {

using test::TempDir;
using ::testing::HasSubstr;

TEST(ReportCodePage, ValuesBecomingControlsInTheOemCodePageAreEscapedThere) {
  QUILL_ONLY_ON(System::kWindows, "an OEM code page (437) apart from the ANSI one (1252)");
  // In code page 1252 these are the bullet, the currency sign, the pilcrow
  // and the section sign; code page 437 has them at 0x07, 0x0F, 0x14 and
  // 0x15, the places of BEL, SI, DC4 and NAK.
  TempDir dir;
  writeLibrary(dir / "lib.qfl", {function("F", "f", "", "\x95\xA4\xB6\xA7")});
  RunResult run = runQuillsep({"lib.qfl", "out"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exitStatus, 1) << run.describe();
  EXPECT_THAT(run.err, HasSubstr("malformed modified value at position 1: \"\\007\\017\\024\\025\"."));
  for (const char control : {'\x07', '\x0F', '\x14', '\x15'}) {
    EXPECT_EQ(run.err.find(control), std::string::npos) << "a raw control byte " << int(control);
  }
}

}  // namespace
}  // namespace quill::e2e
