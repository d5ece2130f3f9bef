/*
 * Calls prepare first, then passes main's arguments unconverted to run.
 */
#include "platform/program_entry.h"

int main(int argc, char** argv) {
  quill::program::prepare();
  return quill::program::run(argc, argv);
}
