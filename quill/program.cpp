/*
 * Turns the argument list into one command's run and an exit status. dispatch handles the
 * program's own options and help, and runCommand parses the rest for a named command and calls its
 * run function. Wrong usage is reported where it is noticed, with the fitting usage line, while
 * other failures travel up to runQuill, which reports them and returns the trouble status.
 */
#include "quill/program.h"

#include <new>

#include "common/failure.h"
#include "platform/console.h"
#include "quill/command.h"
#include "quill/library_view.h"
#include "quill/output.h"

#ifndef QUILL_VERSION
#error "QUILL_VERSION names the version; the build sets it from the project's"
#endif

namespace quill::cli {
namespace {

constexpr const char* kProgramUsage = "quill COMMAND [OPTION...] ARGUMENT...";

void writeLine(std::string_view text) {
  writeRaw(text);
  endLine();
}

void printProgramHelp() {
  writeLine(std::string("Usage: ") + kProgramUsage);
  writeLine("Look at a function library and compare it with a tree of \".qef\" files, changing neither;");
  writeLine("\"quill sync\" alone writes: it keeps a tree in step with a library.");
  writeLine("");
  writeLine("Commands:");
  for (const Command* command : allCommands()) writeLine(std::string("  quill ") + command->usage);
  writeLine("  quill help COMMAND");
  writeLine("");
  writeLine("Options: --help, --version. \"quill help COMMAND\" describes a command.");
  writeLine("Exit status: 0 nothing found, 1 differences or findings, 2 trouble.");
}

void printCommandHelp(const Command& command) {
  writeLine(std::string("Usage: quill ") + command.usage);
  std::string_view help = command.help;
  // Cuts the text at its line feeds so that each line ends in the system's line break. An empty
  // line in the middle is kept, but a line feed at the very end adds no further line.
  while (!help.empty()) {
    const size_t end = help.find('\n');
    writeLine(help.substr(0, end));
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
  }
}

const Command* findCommand(const std::string& name) {
  for (const Command* command : allCommands())
    if (name == command->name) return command;
  return nullptr;
}

int usageError(const std::string& message, const std::string& usage) {
  reportProblem(message);
  platform::writeErr("Usage: " + usage);
  platform::writeErr(platform::kLineBreak);
  return kExitTrouble;
}

// Flushes before the status is returned, still inside runQuill's try block, so that a failure
// raised while writing replaces the status with trouble.
int finish(int status) {
  platform::flushOut();
  return status;
}

int runCommand(const Command& command, const std::vector<std::string>& rest) {
  // A copy, so that "help" can be added for each command without touching the command's own table.
  std::vector<OptionSpec> specs = command.options;
  specs.push_back({"help", '\0', false});
  ParsedArguments parsed;
  try {
    parsed = parseArguments(rest, specs);
  } catch (const UsageError& error) {
    return usageError(error.what(), std::string("quill ") + command.usage);
  }
  // Comes before the operand count, so that "quill ls --help" works without a library.
  if (parsed.has("help")) {
    printCommandHelp(command);
    return finish(kExitSame);
  }
  const size_t count = parsed.operands.size();
  // Past this test, run may index operands up to minOperands unchecked. The first surplus operand
  // sits at index maxOperands: ls takes at most two, so a third, operands[2], is the one named.
  if (count < command.minOperands || count > command.maxOperands) {
    return usageError(count < command.minOperands
                          ? "missing operand"
                          : "extra operand '" + parsed.operands[command.maxOperands] + "'",
                      std::string("quill ") + command.usage);
  }
  try {
    return finish(command.run(parsed));
  } catch (const UsageError& error) {
    return usageError(error.what(), std::string("quill ") + command.usage);
  }
}

int runHelp(const std::vector<std::string>& rest) {
  if (rest.empty()) {
    printProgramHelp();
    return finish(kExitSame);
  }
  if (rest.size() > 1) return usageError("extra operand '" + rest[1] + "'", "quill help COMMAND");
  const Command* command = findCommand(rest[0]);
  if (command == nullptr) return usageError("unknown command '" + rest[0] + "'", "quill help COMMAND");
  printCommandHelp(*command);
  return finish(kExitSame);
}

int dispatch(const std::vector<std::string>& args) {
  // Must come first, as the lines below read args[0] and step past it.
  if (args.empty()) return usageError("missing command", kProgramUsage);
  const std::string& first = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (first == "--help" || first == "-h") {
    printProgramHelp();
    return finish(kExitSame);
  }
  if (first == "--version") {
    writeLine(std::string("quill ") + QUILL_VERSION);
    return finish(kExitSame);
  }
  if (first == "help") return runHelp(rest);
  if (const Command* command = findCommand(first)) return runCommand(*command, rest);
  // Reached only when no command matched. A lone "-" is too short to be an option and is reported
  // as an unknown command.
  if (first.size() > 1 && first[0] == '-')
    return usageError("unrecognized option '" + first + "'", kProgramUsage);
  return usageError("unknown command '" + first + "'", kProgramUsage);
}

}  // namespace

int runQuill(const std::vector<std::string>& args) {
  try {
    return dispatch(args);
  } catch (const PatternError& error) {
    reportProblem("bad pattern: " + std::string(error.what()));
  } catch (const FailureInfo& failure) {
    // A library that cannot be loaded, a file that cannot be read, output
    // that cannot be written: the component's or the system's words.
    // Ended by a "." as quillsep's report ends it, so both say the same.
    platform::dropPendingOut();
    const std::string& message = failure.message();
    // Adds the full stop only where it is missing: "no such file" gains one, while a message that
    // has one, or is empty, stays as it is.
    reportProblem(message.empty() || message.back() == '.' ? message : message + ".");
  } catch (const std::bad_alloc&) {
    platform::dropPendingOut();
    reportProblem("Out of memory");
  }
  return kExitTrouble;
}

}  // namespace quill::cli
