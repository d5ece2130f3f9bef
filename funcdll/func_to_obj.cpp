// FuncToObj: one function entry as a runtime object.
//
// The fields, in this order: "name", "group" (the group path), "modified"
// and "source". Each text is taken up to its first zero byte, and a null
// address gives an empty value. "modified" is the time stamp as
// 'YYYY-MM-DD HH:MM:SS.fff', rounded to the millisecond; a stamp that names
// no date in the years 1 to 9999 (NaN, infinities, far out of range) gives
// an empty value, so the object always has all four fields.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/failure.h"
#include "common/serial_date.h"
#include "funcdll/include/funcdll.h"
#include "runtime/qelkrnl/include/qelkrnl.h"

namespace {

void setTextField(void* object, const char* key, const char* text) {
  const char* bytes = text == nullptr ? "" : text;
  QEL_SetField(object, key, bytes, std::strlen(bytes));
}

std::string formatModified(double timeStamp) {
  const auto time = quill::decodeSerialDate(timeStamp);
  if (!time) return std::string();
  char buffer[32];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time->year, time->month,
                    time->day, time->hour, time->minute, time->second, time->millisecond);
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

extern "C" void FuncToObj(const FuncEntry* entry, void* object) {
  if (entry == nullptr) quill::raiseFailure(quill::kRuntimeError, "FuncToObj: null function entry");
  setTextField(object, "name", entry->name);
  setTextField(object, "group", entry->groupPath);
  const std::string modified = formatModified(entry->timeStamp);
  QEL_SetField(object, "modified", modified.data(), modified.size());
  setTextField(object, "source", entry->text);
}
