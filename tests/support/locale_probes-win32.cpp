#include <windows.h>

#include <string>

#include "tests/support/locale_probes.h"

namespace quill::test {

namespace {

// The name of the code pages the tests ask for, after the number.
std::string named(unsigned codePage) {
  const std::string number = std::to_string(codePage);
  if (codePage == 936) return number + " (GBK)";
  if (codePage == 1252) return number + " (Western European)";
  return number;
}

}  // namespace

std::string codePageUnavailable(unsigned codePage) {
  const unsigned current = ::GetACP();
  if (current == codePage) return {};
  return "needs the ANSI code page " + named(codePage) + "; this one is " + std::to_string(current);
}

}  // namespace quill::test
