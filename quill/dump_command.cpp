// quill dump: every function as text that a person reads and git diff
// compares (the form is dump_text.h's).
#include "quill/command.h"
#include "quill/dump_text.h"
#include "quill/library_view.h"
#include "quill/output.h"

namespace quill::cli {
namespace {

// Tells a field that is absent from one that is empty: a null address gives the bare word null in
// the dump, an empty text gives "". The address is only tested, never read through.
std::optional<std::string_view> orNull(const char* address, std::string_view stored) {
  return address == nullptr ? std::nullopt : std::optional<std::string_view>(stored);
}

int runDump(const ParsedArguments& args) {
  const Library library(args.operands[0]);
  // Each entry is built and written before the next, so the text of the whole dump is never held
  // at once.
  for (const Function& f : library.functions()) {
    writeRaw(dumpEntry(f.position, orNull(f.entry->groupPath, f.storedGroupPath),
                       orNull(f.entry->name, f.storedName), f.modified,
                       orNull(f.entry->text, f.storedSource)));
  }
  // A dump has no findings to report; trouble leaves as an exception instead of a status.
  return kExitSame;
}

}  // namespace

// Exactly one operand is allowed, so runDump can read it unchecked.
const Command& dumpCommand() {
  static const Command command{"dump",
                               "dump LIBRARY",
                               "Write every function in list order as text for git diff: a header line\n"
                               "  === POSITION \"GROUP\" \"NAME\" \"MODIFIED\" SIZE text|escaped\n"
                               "then the source as stored (see quill(1) for the escaped form).",
                               {},
                               1,
                               1,
                               runDump};
  return command;
}

}  // namespace quill::cli
