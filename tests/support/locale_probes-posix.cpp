/*
 * Makes locales with localedef in a child process and puts one in force in the test process.
 * madeLocale looks in its map first and has makeLocale run localedef only for a new name.
 * LocaleInForce then points the environment and LC_CTYPE at the result.
 */
#include <chrono>
#include <clocale>
#include <map>

#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/locale_probes.h"
#include "tests/support/temp_dir.h"

namespace quill::test {
namespace {

// The directory of the made locales, kept until the test program ends.
const TempDir& localeDirectory() {
  static const TempDir dir;
  return dir;
}

std::string describe(const ChildProcess::Ending& ending, const ChildProcess& child) {
  std::string text = "exit status " + std::to_string(ending.exitStatus);
  if (ending.termSignal != 0) text += ", killed by signal " + std::to_string(ending.termSignal);
  if (ending.timedOut) text += ", timed out";
  return text + "\n--- stderr ---\n" + child.err();
}

MadeLocale makeLocale(const std::string& input, const std::string& charmap, const std::string& name) {
  MadeLocale locale{name, localeDirectory().path(), "", {}};
  ChildProcess localedef("/usr/bin/localedef",
                         {"--no-warnings=ascii", "-i", input, "-f", charmap, localeDirectory() / locale.name},
                         {.env = {"LC_ALL=C"}});
  localedef.endInput();
  const ChildProcess::Ending made = localedef.wait(deadlineIn(std::chrono::seconds(300)));
  // A localedef that cannot be executed ends with 127 and so lands here too, as a reason and not
  // as an exception.
  if (made.exitStatus != 0) {
    locale.unavailable = "localedef cannot make " + locale.name + ": " + describe(made, localedef);
  } else {
    locale.env = {{"LOCPATH", locale.directory}, {"LC_ALL", locale.name}};
  }
  return locale;
}

}  // namespace

const MadeLocale& madeLocale(const std::string& input, const std::string& charmap, const std::string& name) {
  static std::map<std::string, MadeLocale> made;
  const std::string named = name.empty() ? input + "." + charmap : name;
  auto found = made.find(named);
  // A failed attempt is kept as well and not repeated. The key is the name alone, and std::map
  // keeps references to its elements valid when others are added.
  if (found == made.end()) found = made.emplace(named, makeLocale(input, charmap, named)).first;
  return found->second;
}

LocaleInForce::LocaleInForce(const MadeLocale& locale) {
  // Set before setlocale is called, which searches LOCPATH for the locale.
  setEnvironment("LOCPATH", locale.directory);
  setEnvironment("LC_ALL", locale.name);
  selected_ = std::setlocale(LC_CTYPE, locale.name.c_str()) != nullptr;
}

LocaleInForce::~LocaleInForce() {
  unsetEnvironment("LC_ALL");
  unsetEnvironment("LOCPATH");
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace quill::test
