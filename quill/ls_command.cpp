// quill ls: one line per selected function, or one JSON object.
#include "common/sha256.h"
#include "composition/target_path.h"
#include "quill/command.h"
#include "quill/json_text.h"
#include "quill/library_view.h"
#include "quill/output.h"

namespace quill::cli {
namespace {

void writeTable(const std::vector<const Function*>& selected) {
  for (const Function* f : selected) {
    writeRaw(decimal(f->position));
    writeTab();
    writeShown(f->modified.value_or(std::string_view()));
    writeTab();
    writeRaw(decimal(static_cast<int64_t>(f->written.size())));
    writeTab();
    writeShown(f->groupPath);
    writeTab();
    writeShown(f->name);
    endLine();
  }
}

// Where `quillsep LIBRARY . '*' /d` writes the function; null for a path
// it refuses (one that leaves the directory).
std::string jsonPath(TargetPathComposer& composer, const Function& f) {
  const TargetPath target = composer.composeTargetPath(*f.entry);
  const std::optional<std::string> relative =
      target.contained ? composer.relativeToPathName(target.path) : std::nullopt;
  return relative ? jsonText(*relative) : "null";
}

// JSON Lines: every text by the rule of json_text.h, which also makes the
// output safe on a terminal.
void writeJson(const std::vector<const Function*>& selected) {
  TargetPathComposer composer(".", true);
  for (const Function* f : selected) {
    std::string line = "{\"position\":" + decimal(f->position);
    line += ",\"name\":" + jsonText(f->name);
    line += ",\"group_path\":" + jsonText(f->groupPath);
    line += ",\"modified\":" + (f->modified ? jsonText(*f->modified) : std::string("null"));
    line += ",\"size\":" + decimal(static_cast<int64_t>(f->written.size()));
    line += ",\"sha256\":\"" + quill::sha256Hex(f->written) + "\"";
    line += ",\"path\":" + jsonPath(composer, *f) + "}";
    writeRaw(line);
    endLine();
  }
}

int runLs(const ParsedArguments& args) {
  const Library library(args.operands[0]);
  const std::vector<const Function*> selected =
      selectFunctions(library, args.operands.size() > 1 ? args.operands[1] : std::string());
  if (args.has("json")) {
    writeJson(selected);
  } else {
    writeTable(selected);
  }
  return kExitSame;
}

}  // namespace

const Command& lsCommand() {
  static const Command command{
      "ls",
      "ls [--json] LIBRARY [PATTERN]",
      "List the functions PATTERN selects, in list order, one a line:\n"
      "position, time stamp, size in bytes, group path and name, separated by tabs.\n"
      "\n"
      "  --json  one JSON object a line with position, name, group_path, modified,\n"
      "          size, sha256 and path (where quillsep LIBRARY . '*' /d writes it)",
      {{"json", '\0', false}},
      1,
      2,
      runLs};
  return command;
}

}  // namespace quill::cli
