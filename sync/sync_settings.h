// What one `quill sync` run is asked to do.
#pragma once

#include <string>

namespace quill::sync {

struct SyncSettings {
  std::string library;  // the function library file
  std::string dir;      // the directory kept in step with it
  std::string pattern;  // quillsep's name pattern; empty or "*" takes every function
  bool flat = false;    // no group sub-directories (quillsep without "d")
  bool stm = false;     // also the ".stm" files (quillsep's "o")
  bool prune = false;   // remove recorded files no selected function writes any more
  bool force = false;   // replace edited files and conflicts too
  bool dryRun = false;  // report, change nothing
  bool quiet = false;   // only the summary line
};

}  // namespace quill::sync
