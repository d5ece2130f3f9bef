// What quill's commands write: lines of tab-separated fields on standard
// output, names and paths shown as quillsep shows them (escaped on a
// terminal, raw on a pipe), and messages on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill::cli {

// A text from the library or the tree, as platform::writeOutShown writes it.
void writeShown(std::string_view text);
// Bytes of quill's own, or bytes that go out as they are (a source).
void writeRaw(std::string_view bytes);
void writeTab();
void endLine();  // the system's line break
std::string decimal(int64_t value);

// "quill: " and the message on standard error, with its control
// characters escaped, then the line break.
void reportProblem(const std::string& message);

}  // namespace quill::cli
