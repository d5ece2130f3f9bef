/*
 * Checks the conversion of a function entry to a runtime object by reading the object back. Each
 * table row pairs an entry with the fields it must give; the helper converts the entry and
 * collects the object's fields in index order, and the test compares the two lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "funcdll/include/funcdll.h"
#include "runtime/pubkrnl/include/pubkrnl.h"
#include "runtime/qelkrnl/include/qelkrnl.h"
#include "tests/support/case_table.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields objectFieldsOf(const FuncEntry& entry) {
  void* object = QEL_NewObject();
  FuncToObj(&entry, object);
  Fields fields;
  for (size_t i = 0; i < QEL_FieldCount(object); ++i) {
    const char* key = nullptr;
    const char* bytes = nullptr;
    size_t length = 0;
    QEL_FieldAt(object, i, &key, &bytes, &length);
    // Copied by the reported length, so bytes kept after a zero byte would show up in the
    // comparison.
    fields.emplace_back(key, std::string(bytes, length));
  }
  // The collected strings are copies and outlive the object.
  FreeObj(GetGlobalL(), object);
  return fields;
}

FuncEntry entryOf(const char* name, const char* groupPath, double timeStamp, const char* text) {
  FuncEntry entry{};
  entry.name = name;
  entry.groupPath = groupPath;
  entry.timeStamp = timeStamp;
  entry.text = text;
  return entry;
}

const char kTextWithZero[] = "first\0second";

// In the table, 44259.3859918981 has a day fraction of about 33349.699996 seconds, so .700 appears
// only if milliseconds are rounded, not cut.
struct ObjectCase {
  const char* what;
  FuncEntry entry;
  Fields expected;
};
QUILL_PRINTS_AS_ITS_WHAT(ObjectCase)

const ObjectCase kObjectCases[] = {
    {"normal entry",
     entryOf("Calc", "Tools;Math", 44259.3859918981, "x = 1;\r\ny = 2;\r\n"),
     {{"name", "Calc"},
      {"group", "Tools;Math"},
      {"modified", "2021-03-04 09:15:49.700"},
      {"source", "x = 1;\r\ny = 2;\r\n"}}},
    {"null texts",
     entryOf(nullptr, nullptr, 0.0, nullptr),
     {{"name", ""}, {"group", ""}, {"modified", "1899-12-30 00:00:00.000"}, {"source", ""}}},
    {"text cut at its zero byte",
     entryOf("Calc", "", 1.5, kTextWithZero),
     {{"name", "Calc"}, {"group", ""}, {"modified", "1899-12-31 12:00:00.000"}, {"source", "first"}}},
    {"stamp with no date",
     entryOf("Calc", "", std::numeric_limits<double>::quiet_NaN(), ""),
     {{"name", "Calc"}, {"group", ""}, {"modified", ""}, {"source", ""}}},
    {"stamp past year 9999",
     entryOf("Calc", "", 1e7, ""),
     {{"name", "Calc"}, {"group", ""}, {"modified", ""}, {"source", ""}}},
};

// Declared after objectFieldsOf, because from here on this name hides the function that the helper
// calls.
class FuncToObj : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(FuncToObj, SetsNameGroupModifiedAndSourceInThatOrder) {
  // Vector equality also fails on a missing, extra or swapped field.
  EXPECT_EQ(objectFieldsOf(GetParam().entry), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Entries, FuncToObj, ::testing::ValuesIn(kObjectCases), quill::test::CaseName());

}  // namespace
