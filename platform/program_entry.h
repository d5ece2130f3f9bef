// The entry point of the console programs: main on POSIX, wmain on
// Windows (program_entry-*.cpp, in the library quill_program_entry, which
// each program links). A program defines the two functions below.
#pragma once

namespace quill::program {

// Called first, before the command line is read: sets up what the run and
// the conversion of its command line need (the console, the code page).
void prepare();

// The run. The command line comes as 8-bit text in the code page that
// prepare() selected (on Windows converted from UTF-16 with no flags, see
// command_line.h); argv[argc] is a null pointer. Gives the exit status.
int run(int argc, const char* const* argv);

}  // namespace quill::program
