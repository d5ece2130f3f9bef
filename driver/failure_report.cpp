#include "driver/failure_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/fault_handling.h"

namespace quill {
namespace {

// Collects the report in a small buffer on the stack and writes it to
// standard error whenever that is full: a report of any length goes out
// whole and needs no memory, which may be what ran out, and the fault
// handler can use it. The message goes out as platform::writeErrShown
// shows it.
class ErrorStreamSink final : public ReportSink {
 public:
  void append(std::string_view piece) override {
    if (piece.size() > sizeof buffer_ - used_) {
      flush();
      if (piece.size() > sizeof buffer_) {
        platform::writeErr(piece);
        return;
      }
    }
    std::memcpy(buffer_ + used_, piece.data(), piece.size());
    used_ += piece.size();
  }
  void appendShown(std::string_view outsideText) override {
    flush();
    platform::writeErrShown(outsideText);
  }
  void flush() noexcept {
    platform::writeErr(std::string_view(buffer_, used_));
    used_ = 0;
  }

 private:
  char buffer_[2048];
  size_t used_ = 0;
};

}  // namespace

// The message can quote the library's own bytes (values, names from its
// schema in SQLite's messages), so it is escaped, whatever standard error
// is; the report's own line breaks stay.
void composeFailureReport(ReportSink& sink, const char* kind, const void* position,
                          std::string_view message) {
  const char* module = nullptr;
  uintptr_t offset = 0;
  platform::locateCode(position, &module, &offset);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIXPTR, offset);
  for (const std::string_view piece :
       {std::string_view("Exception "), std::string_view(kind), std::string_view(" in module "),
        std::string_view(module), std::string_view(" at "), std::string_view(digits), std::string_view("."),
        platform::kLineBreak}) {
    sink.append(piece);
  }
  sink.appendShown(message);
  if (!message.empty() && message.back() != '.') sink.append(".");
  sink.append(platform::kLineBreak);
  sink.append(platform::kLineBreak);
}

void writeFailureReport(const char* kind, const void* position, std::string_view message) noexcept {
  ErrorStreamSink sink;
  composeFailureReport(sink, kind, position, message);
  sink.flush();
}

}  // namespace quill
