// Running quill of the target's build, and what its tests need around it:
// an extraction that answers the way the round trip assumes, the rows a
// round trip gives back, and JSON Lines read back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/library_rows.h"
#include "tests/e2e/process_runner.h"

namespace quill::e2e {

// quill of the target's build: the Linux build of this tree, or quill.exe
// of the Windows build directory.
const std::string& quillPath();
RunResult runQuill(const std::vector<std::string>& args, const RunOptions& options = {});

// The version the build gives quill, set once for the project.
const char* quillVersion();

// Runs quillsep with `args` (into a directory that should not exist yet),
// answering "O" to the first overwrite question (so the first of several
// functions on one path stays, and no later question comes) and "Y" to
// every "Continue?[Y|N]". The answers are found by running again from a
// clean directory with one more answer each time a question was left
// unanswered; `clean` removes what a run left. Gives the last run.
RunResult extractAnsweringO(const std::vector<std::string>& args, const RunOptions& options,
                            const std::string& outputDir);

// A row's content as a round trip compares it: name, group path, time
// stamp and source, with NULL read as the empty text, as the tools read it;
// the position aside.
struct RowContent {
  std::string name;
  std::string groupPath;
  std::string modified;
  std::string source;
  bool operator<(const RowContent& other) const;
  bool operator==(const RowContent&) const = default;
};
RowContent contentOf(const LibraryRow& row);

// One JSON value of an object of `quill ls --json`: a number, a string
// (decoded to its UTF-8 bytes), null, or an object {"hex": "..."}
// (decoded to the bytes it names).
struct JsonValue {
  enum class Kind { kNumber, kString, kNull, kBytes } kind = Kind::kNull;
  int64_t number = 0;
  std::string bytes;  // the string's UTF-8, or the hex object's bytes
};
// Parses one line holding a flat JSON object of such values. Raises
// std::runtime_error for anything else.
std::map<std::string, JsonValue> parseJsonLine(const std::string& line);

// The lines of a text without their line breaks (the target's).
std::vector<std::string> outputLines(const std::string& text);

}  // namespace quill::e2e
