// The three standard streams at the level of the operating system: what
// the console layer (console.cpp) buffers and reads on. One implementation
// file per platform.
#pragma once

#include <cstddef>

namespace quill::platform {

enum class StdStream { kIn, kOut, kErr };

// Prepares the streams for a run: a stream closed at start stays unusable
// (and is not taken by a file the run opens), and writing to a stream
// whose reader is gone gives an error instead of ending the process.
void prepareStdStreams() noexcept;

// True when the stream was closed (or absent) when the run started.
bool isStreamClosed(StdStream stream) noexcept;

// True when the stream is a terminal (a console window on Windows).
bool isStreamTerminal(StdStream stream) noexcept;

// Writes up to size bytes; gives how many were written (at least 1), or 0
// with *error set to the system's error code.
std::size_t writeToStream(StdStream stream, const char* bytes, std::size_t size, int* error) noexcept;

// Reads up to size bytes; gives how many were read, 0 at the end of the
// input, or -1 with *error set to the system's error code.
long readFromStream(StdStream stream, char* bytes, std::size_t size, int* error) noexcept;

// Converts, in place, text for the last-resort report into the character
// set of the console it is shown on: the OEM code page on Windows, the
// code page itself elsewhere. Keeps the length.
void toReportCodePage(char* bytes, std::size_t size) noexcept;

}  // namespace quill::platform
