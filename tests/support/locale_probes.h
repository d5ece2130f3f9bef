// The probes that decide whether a test can have the locale or the code
// page it needs, for the unit tests and the end-to-end tests alike. What is
// made is made at most once a test program and kept; a probe gives an empty
// text when the thing can be had, else the reason that the test's skip
// gives (GTEST_SKIP).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::test {

#if defined(_WIN32)

// Empty when the ANSI code page of this process is `codePage`, else the
// reason: "needs the ANSI code page 936 (GBK); this one is 1252". The code
// page follows the locale that wine runs in (scripts/test-windows.sh runs
// the unit tests in 1252 and in 936).
std::string codePageUnavailable(unsigned codePage);

#else

// A locale that localedef makes from the source `input` ("zh_CN") and the
// character map `charmap` ("GBK") into a directory of the test program's
// own, as `name`, by default "<input>.<charmap>" ("zh_CN.GBK"); all such
// locales share the directory, which stays until the program ends. A
// character map that is not ASCII-compatible (Shift_JIS) is made without
// the warning that says so. Made without regard to the locales the system
// has, so that a test runs alike wherever localedef is.
struct MadeLocale {
  std::string name;         // "zh_CN.GBK"
  std::string directory;    // where setlocale finds it: the value of LOCPATH
  std::string unavailable;  // why localedef could not make it; empty when made
  // LOCPATH and LC_ALL for a child process in the locale; empty when the
  // locale could not be made.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};
const MadeLocale& madeLocale(const std::string& input, const std::string& charmap,
                             const std::string& name = "");

// The made locale in force in this test process while the object lives:
// LOCPATH and LC_ALL name it in the environment, as they would for a run of
// the tool (which selects its code page from there), and it is the locale
// of LC_CTYPE. Afterwards both variables are gone and LC_CTYPE is C.UTF-8
// again.
class LocaleInForce {
 public:
  // `locale` must have been made (its `unavailable` empty).
  explicit LocaleInForce(const MadeLocale& locale);
  ~LocaleInForce();
  LocaleInForce(const LocaleInForce&) = delete;
  LocaleInForce& operator=(const LocaleInForce&) = delete;

  // False when setlocale refused the locale although it was made.
  bool selected() const { return selected_; }

 private:
  bool selected_ = false;
};

#endif

}  // namespace quill::test
