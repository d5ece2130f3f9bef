// What the recording doubles share: the call log, the texts of logged
// arguments, and the raise and the hardware fault on request.
#pragma once

#include <cstddef>
#include <string>

namespace quill::test {

// Appends line and a line break to the file named by QUILL_CALL_LOG,
// opening and closing it for every line so that the order across the three
// libraries is kept. Nothing is logged when the variable is unset or empty.
// A log that cannot be written ends the process (abort) with a message on
// standard error: a lost line would make a test draw the wrong conclusion.
void logCall(const std::string& line);

// A text argument in double quotes, exactly as received: '"' and '\' are
// escaped with a backslash, line feed, carriage return and tab as \n, \r,
// \t, other bytes below 0x20 and 0x7F as \xHH; bytes from 0x80 up are kept
// as they are. A null address gives null (without quotes).
std::string quotedText(const char* bytes, size_t length);
std::string quotedText(const char* text);

// The same escapes without the quotes (for field keys).
std::string plainText(const char* text);

// True when QUILL_DOUBLE_RAISE names operation.
bool raiseRequested(const char* operation);

// Raises a "RuntimeError" Failure when QUILL_DOUBLE_RAISE names operation.
void raiseIfRequested(const char* operation);

// Faults the hard way when QUILL_DOUBLE_FAULT is "<operation>:access" (a
// write through a null pointer) or "<operation>:divide" (an integer
// division by zero), so that a test sees the last-resort report of a
// hardware fault that arises in a component library, on every system.
void faultIfRequested(const char* operation);

}  // namespace quill::test
