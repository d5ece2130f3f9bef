// One run of the tool, from the command line to the exit status.
#pragma once

namespace quill {

// Prints the usage text for a wrong argument count, otherwise loads the
// library and hands every entry to the per-function step. Gives the exit
// status of a run that ends normally or that the user stopped (0); every
// failure that the step does not handle itself is raised to the caller.
int runQuillsep(int argc, const char* const* argv);

}  // namespace quill
