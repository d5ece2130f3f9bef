// quill cat: the bytes quillsep writes for one function.
#include <algorithm>

#include "quill/command.h"
#include "quill/library_view.h"
#include "quill/output.h"

namespace quill::cli {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int runCat(const ParsedArguments& args) {
  const Library library(args.operands[0]);
  const std::string& name = args.operands[1];
  const bool groupGiven = args.operands.size() > 2;
  std::vector<const Function*> matches;
  for (const Function& f : library.functions()) {
    if (f.name == name && (!groupGiven || f.groupPath == args.operands[2])) matches.push_back(&f);
  }
  if (matches.empty()) {
    reportProblem("no function named " + quoted(name) +
                  (groupGiven ? " in group " + quoted(args.operands[2]) : ""));
    return kExitFound;
  }
  // Several in one group write one file: the first, which quillsep writes
  // first and which an answer "O" keeps. Only several groups need a choice.
  const bool severalGroups = std::any_of(matches.begin(), matches.end(), [&](const Function* f) {
    return f->groupPath != matches.front()->groupPath;
  });
  if (severalGroups) {
    reportProblem(decimal(static_cast<int64_t>(matches.size())) + " functions are named " + quoted(name) +
                  "; name the group path of one:");
    for (const Function* f : matches) reportProblem("  " + quoted(f->groupPath));
    return kExitFound;
  }
  writeRaw(matches.front()->written);
  return kExitSame;
}

}  // namespace

const Command& catCommand() {
  static const Command command{
      "cat",
      "cat LIBRARY NAME [GROUP]",
      "Write the bytes quillsep writes for the function NAME (in the group path GROUP,\n"
      "\"\" for the top level) to standard output. Names and groups are compared byte\n"
      "for byte.",
      {},
      2,
      3,
      runCat};
  return command;
}

}  // namespace quill::cli
