// quill check: every way a function would not come back the same through
// quillsep ... /d and quillpack.
#include "quill/command.h"
#include "quill/output.h"
#include "quill/round_trip.h"

namespace quill::cli {
namespace {

// Without --system the running system's rules apply. The value must be spelled in full and in
// lower case: "win" or "Windows" raises UsageError, even though the option's own name may be
// shortened to a prefix.
TargetSystem systemOf(const ParsedArguments& args) {
  if (!args.has("system")) return runningSystem();
  const std::string name = args.value("system");
  if (name == "linux") return TargetSystem::kLinux;
  if (name == "windows") return TargetSystem::kWindows;
  throw UsageError("invalid argument '" + name + "' for '--system' (linux or windows)");
}

int runCheck(const ParsedArguments& args) {
  // Settled before the library is loaded, so a wrong system name is refused without touching the
  // library.
  const TargetSystem system = systemOf(args);
  const Library library(args.operands[0]);
  // An omitted PATTERN goes to the selection as an empty string.
  const std::vector<const Function*> selected =
      selectFunctions(library, args.operands.size() > 1 ? args.operands[1] : std::string());
  const std::vector<Finding> findings = findRoundTripLosses(selected, system);
  for (const Finding& finding : findings) {
    // A finding without a position still fills its field with "-", so that a reader splitting at
    // tabs finds five fields in every line.
    writeRaw(finding.position ? decimal(*finding.position) : "-");
    writeTab();
    writeRaw(finding.kind);
    writeTab();
    writeShown(finding.groupPath);
    writeTab();
    writeShown(finding.name);
    writeTab();
    writeShown(finding.whatHappens);
    endLine();
  }
  // One finding is enough for status 1, whatever its kind.
  return findings.empty() ? kExitSame : kExitFound;
}

}  // namespace

const Command& checkCommand() {
  static const Command command{
      "check",
      "check [--system linux|windows] LIBRARY [PATTERN]",
      "Find every way a function would not come back the same through\n"
      "quillsep LIBRARY DIR PATTERN /d and quillpack: one line a finding,\n"
      "position<TAB>kind<TAB>group path<TAB>name<TAB>what happens.\n"
      "\n"
      "  --system linux|windows  judge by that system's rules (default: this one's)\n"
      "Exit status: 0 nothing is lost, 1 findings, 2 trouble.",
      {{"system", '\0', true}},
      1,
      2,
      runCheck};
  return command;
}

}  // namespace quill::cli
