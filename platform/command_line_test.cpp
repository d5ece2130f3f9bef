#include "platform/command_line.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <clocale>
#endif

#include <ostream>
#include <string>
#include <vector>

#include "platform/text_codec.h"

namespace quill::platform {
namespace {

// The arguments as 8-bit text, up to (not including) the null entry.
std::vector<std::string> textsOf(const NarrowArguments& arguments) {
  std::vector<std::string> texts;
  for (int i = 0; i < arguments.argc(); ++i) texts.emplace_back(arguments.argv()[i]);
  return texts;
}

struct CommandLine {
  const char* name;
  std::vector<const wchar_t*> wide;
  std::vector<std::string> narrow;
};
// Named in test listings by its name, not by its bytes.
void PrintTo(const CommandLine& c, std::ostream* out) { *out << c.name; }

class NarrowArgumentsTest : public ::testing::TestWithParam<CommandLine> {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
#endif
    selectCodePage();
  }
};

// argv ends in a null entry, as main's does, whatever the count: a run
// that walks argv to its end must not run past it.
TEST_P(NarrowArgumentsTest, KeepsEveryArgumentAndEndsInTheNullEntry) {
  std::vector<const wchar_t*> wide = GetParam().wide;
  wide.push_back(nullptr);
  const NarrowArguments arguments(static_cast<int>(GetParam().wide.size()), wide.data());
  ASSERT_EQ(arguments.argc(), static_cast<int>(GetParam().narrow.size()));
  EXPECT_EQ(arguments.argv()[arguments.argc()], nullptr);
  EXPECT_EQ(textsOf(arguments), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(Lines, NarrowArgumentsTest,
                         ::testing::Values(CommandLine{"none", {}, {}},
                                           CommandLine{"program", {L"quillpack"}, {"quillpack"}},
                                           CommandLine{"full",
                                                       {L"quillsep", L"lib.qfl", L"C:\\out", L"", L"/do"},
                                                       {"quillsep", "lib.qfl", "C:\\out", "", "/do"}}),
                         [](const ::testing::TestParamInfo<CommandLine>& info) {
                           return std::string(info.param.name);
                         });

// Each argument is converted on its own, in the code page.
TEST(NarrowArguments, ConvertsInTheCodePage) {
#if defined(_WIN32)
  selectCodePage();
  const char* expected = ::GetACP() == 936 ? "I\xA3\xAFO" : ::GetACP() == 1252 ? "I/O" : nullptr;
  if (expected == nullptr) GTEST_SKIP() << "no case for code page " << ::GetACP();
#else
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  selectCodePage();
  const char* expected = "I\xEF\xBC\x8FO";
#endif
  const wchar_t* wide[] = {L"quillpack", L"I\uFF0FO", nullptr};
  const NarrowArguments arguments(2, wide);
  ASSERT_EQ(arguments.argc(), 2);
  EXPECT_EQ(std::string(arguments.argv()[1]), expected);
  EXPECT_EQ(arguments.argv()[2], nullptr);
}

}  // namespace
}  // namespace quill::platform
