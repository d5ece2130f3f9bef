/*
 * Turns the arguments after a command's name into options and operands in one pass from left to
 * right. The loop hands an argument that begins with "--" to the long parser and another with a
 * dash to the short one. Both look the option up in the specs, store it under its full long name
 * and give back the index of the last argument they used, from which the loop goes on. A refusal
 * is thrown as UsageError, so a half-filled result never reaches the caller.
 */
#include "quill/command_line.h"

#include <string_view>

namespace quill::cli {
namespace {

// An exact name wins at once, even if it also begins a longer one; otherwise the name must begin
// exactly one spec's name. With "dates" and "dir" in the specs, "da" gives dates and "d" is
// ambiguous. The result refers into specs and lives no longer than they do.
const OptionSpec& findLong(std::string_view name, const std::vector<OptionSpec>& specs) {
  const OptionSpec* prefixed = nullptr;
  int prefixMatches = 0;
  for (const OptionSpec& spec : specs) {
    const std::string_view longName = spec.longName;
    if (longName == name) return spec;
    if (longName.substr(0, name.size()) == name) {
      prefixed = &spec;
      ++prefixMatches;
    }
  }
  if (prefixMatches == 1) return *prefixed;
  if (prefixMatches > 1) throw UsageError("option '--" + std::string(name) + "' is ambiguous");
  throw UsageError("unrecognized option '--" + std::string(name) + "'");
}

const OptionSpec& findShort(char name, const std::vector<OptionSpec>& specs) {
  for (const OptionSpec& spec : specs)
    if (spec.shortName == name && name != '\0') return spec;
  throw UsageError(std::string("invalid option -- '") + name + "'");
}

// The long option at args[i] ("--name" or "--name=value"), with its
// value; gives the index of the last argument it took.
size_t parseLong(const std::vector<std::string>& args, size_t i, const std::vector<OptionSpec>& specs,
                 ParsedArguments& parsed) {
  const std::string& arg = args[i];
  const size_t equals = arg.find('=');
  // For "--system=windows" the "=" is at index 8, so 6 characters from index 2 give "system".
  const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const OptionSpec& spec = findLong(name, specs);
  // Messages about values show the full name, even when a prefix was typed.
  const std::string shown = std::string("--") + spec.longName;
  if (!spec.takesValue && equals != std::string::npos)
    throw UsageError("option '" + shown + "' doesn't allow an argument");
  std::string value;
  if (equals != std::string::npos) {
    // An empty value after "=" counts as given: "--system=" does not take the next argument.
    value = arg.substr(equals + 1);
  } else if (spec.takesValue) {
    if (++i == args.size()) throw UsageError("option '" + shown + "' requires an argument");
    value = args[i];
  }
  parsed.options.emplace_back(spec.longName, value);
  return i;
}

// Bundled short options at args[i]; one that takes a value takes the rest
// of the argument, or the next argument. Gives the index of the last
// argument it took.
size_t parseShort(const std::vector<std::string>& args, size_t i, const std::vector<OptionSpec>& specs,
                  ParsedArguments& parsed) {
  const std::string& arg = args[i];
  // In "-qs linux" the q is stored first; s then ends the bundle, so its value is the next
  // argument.
  for (size_t k = 1; k < arg.size(); ++k) {
    const OptionSpec& spec = findShort(arg[k], specs);
    if (!spec.takesValue) {
      parsed.options.emplace_back(spec.longName, "");
      continue;
    }
    if (k + 1 < arg.size()) {
      parsed.options.emplace_back(spec.longName, arg.substr(k + 1));
    } else if (++i == args.size()) {
      throw UsageError(std::string("option requires an argument -- '") + arg[k] + "'");
    } else {
      parsed.options.emplace_back(spec.longName, args[i]);
    }
    break;
  }
  return i;
}

}  // namespace

bool ParsedArguments::has(const std::string& longName) const {
  for (const auto& option : options)
    if (option.first == longName) return true;
  return false;
}

std::string ParsedArguments::value(const std::string& longName) const {
  // The search runs to the end so that a later value replaces an earlier one.
  std::string found;
  for (const auto& option : options)
    if (option.first == longName) found = option.second;
  return found;
}

ParsedArguments parseArguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
  ParsedArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // An empty argument and a lone "-" are operands.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
    } else if (arg[1] == '-') {
      i = parseLong(args, i, specs, parsed);
    } else {
      i = parseShort(args, i, specs, parsed);
    }
  }
  return parsed;
}

}  // namespace quill::cli
