// Telling a start that wine never brought to the program apart from a run
// of the program. A wine process that starts as the wine server of its
// prefix ends (or is killed) dies before it has mapped a single module: it
// exits, mostly with status 1, sometimes 0, and writes nothing, which looks
// like a program that failed without a word. The loader's trace of the
// modules it maps (the debug channel loaddll) names the program's own file
// before any of its code runs, its DLLs' start-up code included; a start
// whose trace lacks that line provably never reached the program.
#pragma once

#include <string>
#include <string_view>

namespace quill::e2e {

// The WINEDEBUG value of a traced start: nothing but the loader's trace.
inline constexpr const char* kLoaderTraceDebug = "-all,+loaddll";

struct LoaderTrace {
  bool reachedProgram = false;  // the loader mapped the program's file
  std::string programErr;       // standard error without the trace's lines
};

// Splits the loader's trace lines ("0024:trace:loaddll:..." up to their
// line end, wherever they stand between the program's own writes) off
// `err`, and tells whether one of them is the loading of the file named
// `programFile` ("quillsep.exe", in any case).
LoaderTrace splitLoaderTrace(std::string_view err, std::string_view programFile);

}  // namespace quill::e2e
