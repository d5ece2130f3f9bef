// Standard input and output of the tool. Output is buffered: by lines when
// standard output is a terminal, fully otherwise. Every failure to write,
// flush or read raises ConsoleError; reaching the end of input does not.
#pragma once

#include <string>
#include <string_view>

namespace quill::platform {

// The line break of every text the tool writes.
#if defined(_WIN32)
inline constexpr std::string_view kLineBreak = "\r\n";
#else
inline constexpr std::string_view kLineBreak = "\n";
#endif

// Prepares the standard streams (std_streams.h: a stream closed at start
// fails as closed, a reader that is gone gives an error, not the end of
// the process) and picks the buffering of standard output. Call once at
// start.
void initConsole();

void writeOut(std::string_view text);

// A text from outside the tool (a name, a path) as standard output is to
// show it: with its control characters escaped (escapeControlChars) when
// standard output is a terminal, where they would act on the screen; as it
// is otherwise, for the programs that read the output. Whether standard
// output is a terminal is settled once, by initConsole or at the first
// call in a program that does not call it.
std::string shownOnOut(std::string_view text);
// Writes the text to standard output as shownOnOut gives it, without a
// copy of its own: a progress line of every function passes here.
void writeOutShown(std::string_view text);

// Writes everything pending. Raises ConsoleError when it cannot.
void flushOut();
// Drops whatever output is pending, without writing it.
void dropPendingOut() noexcept;

// Reads one line from standard input, without its "\n" and a "\r" just
// before it (so also without a "\r\n"). Standard output is flushed first. At the end of input gives
// the rest (empty when nothing is left).
std::string readAnswerLine();

// Writes to standard error, unbuffered, in the character set of the
// console (toReportCodePage), ignoring failures. Needs no memory; safe to
// call from a signal handler.
void writeErr(std::string_view text) noexcept;
// A text from outside the tool (a message quoting a library's values, a
// name) as standard error is to show it, whatever standard error is:
// converted to the console's character set first, then with its control
// characters escaped in that set's own terms (escapeControlChars), so that
// the conversion cannot make a control character of a shown one. Ignores
// failures; needs no memory; safe to call from a signal handler.
void writeErrShown(std::string_view text) noexcept;

// Writes the pending output with plain write calls, ignoring failures;
// for the fault handler, which may not flush normally.
void salvagePendingOut() noexcept;

}  // namespace quill::platform
