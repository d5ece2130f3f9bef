// quill sync: keeps a directory in step with a library (sync/sync_run.h).
#include "filter/name_filter.h"
#include "quill/command.h"
#include "quill/library_view.h"
#include "sync/sync_run.h"

namespace quill::cli {
namespace {

// Reads the first two operands without a check, so it must not be called with fewer than two.
int runSyncCommand(const ParsedArguments& args) {
  // A pattern that does not compile is an error here, not "no match".
  if (args.operands.size() > 2 && isNamePatternInForce(args.operands[2])) {
    // Built only for its compile error; the run gets the pattern's text. Throwing here, before
    // runSync, means a bad pattern stops the command before any syncing starts.
    const NameFilter filter(args.operands[2]);
    if (!filter.compileError().empty()) throw PatternError(filter.compileError());
  }
  sync::SyncSettings settings;
  settings.library = args.operands[0];
  settings.dir = args.operands[1];
  // Without a third operand the pattern keeps the default that SyncSettings gives it.
  if (args.operands.size() > 2) settings.pattern = args.operands[2];
  settings.flat = args.has("flat");
  settings.stm = args.has("stm");
  settings.prune = args.has("prune");
  settings.force = args.has("force");
  settings.dryRun = args.has("dry-run");
  settings.quiet = args.has("quiet");
  return sync::runSync(settings);
}

}  // namespace

const Command& syncCommand() {
  // Built on the first call and kept to the end of the program, so the reference stays valid. The
  // option names in the table must match the strings runSyncCommand asks for with args.has, or a
  // flag would have no effect.
  static const Command command{
      "sync",
      "sync [--flat] [--stm] [--prune] [--force] [-n|--dry-run] [-q|--quiet] LIBRARY DIR [PATTERN]",
      "Make DIR hold what \"quillsep LIBRARY DIR PATTERN /d\" writes into an empty\n"
      "directory (--flat: without \"d\"; --stm: with \"o\"), changing only what differs,\n"
      "without asking. The record DIR/.quill-sync tells files you edited (kept) from\n"
      "files the library changed (updated); --force replaces both, --prune removes\n"
      "recorded files no selected function writes any more, -n changes nothing.",
      {{"flat", '\0', false},
       {"stm", '\0', false},
       {"prune", '\0', false},
       {"force", '\0', false},
       {"dry-run", 'n', false},
       {"quiet", 'q', false}},
      2,
      3,
      runSyncCommand};
  return command;
}

}  // namespace quill::cli
