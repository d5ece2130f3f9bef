// The last-resort report of a failure that nothing else handled:
//   Exception <kind> in module <module> at <offset>.
//   <message>.
// and an empty line. The module is the file (without its directory) that
// holds the code position, the offset its distance from the module's
// start, as sixteen upper-case hexadecimal digits; a position in no module
// gives the program's own name and the position less 4096. The message is
// shown with its control characters escaped (platform::escapeControlChars,
// after the conversion to the console's character set where there is one)
// and ends in one "." unless it is empty. Line breaks are the system's.
#pragma once

#include <string_view>

#include "platform/text_codec.h"

namespace quill {

// Receives the report in pieces: the tool's own text, and the message,
// which can quote a library's bytes and is to be shown escaped.
class ReportSink {
 public:
  virtual void append(std::string_view piece) = 0;
  virtual void appendShown(std::string_view outsideText) = 0;

 protected:
  ~ReportSink() = default;
};

// Hands the report to the sink in pieces.
void composeFailureReport(ReportSink& sink, const char* kind, const void* position, std::string_view message);

// Writes the report to standard error, whole however long the message is,
// through a buffer on the stack: it needs no memory, which may be what ran
// out, and serves the fault handler too.
void writeFailureReport(const char* kind, const void* position, std::string_view message) noexcept;

}  // namespace quill
