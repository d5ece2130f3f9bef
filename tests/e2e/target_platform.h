// The system whose build the end-to-end tests run, and what the tests
// expect where only that system's wording or settings differ: the line
// break of the tools' texts, the separator in the paths they print, the
// names of the modules, the system's words for an error, the exit status of
// a program that cannot start, the locale of a run and the local-time
// conversion of file dates.
//
// The tests are one Linux program either way: the target is chosen when it
// starts. With QUILL_E2E_TARGET=windows it is the Windows build in the
// directory QUILL_WINDOWS_BUILD, run through the wine loader QUILL_WINE
// (default /usr/lib/wine/wine64); the wine server must be running already
// (scripts/test-windows.sh starts it). Otherwise it is the Linux build of
// this tree.
//
// Expected paths and texts are written in the Linux form ("out/Math/Calc.qef",
// lines ending in "\n") and turned into the target's form here; a case that
// only one system has starts with QUILL_ONLY_ON.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::e2e {

enum class System { kLinux, kWindows };

// The system whose build is under test: Linux when QUILL_E2E_TARGET is unset
// or "linux", Windows when it is "windows"; any other value ends the test
// program with a message.
System targetSystem();
const char* systemName(System system);  // "Linux", "Windows"

// The Windows build directory and the wine loader; empty for Linux.
const std::string& windowsBuildDir();
const std::string& wineLoader();

// A case that only one system has, and what it needs of that system.
struct OnlyOn {
  System system;
  std::string what;  // "FIFOs"
};

// Empty when the case runs on the target, else why not: "Linux only: FIFOs".
// A case without an OnlyOn runs everywhere.
std::string onlyOnReason(System system, std::string_view what);
std::string onlyOnReason(const std::optional<OnlyOn>& only);

// Skips the rest of a test (or of one case of a table made of tests,
// case_table.h) through GTEST_SKIP, with the reason, unless the target is
// the system named:
//   QUILL_ONLY_ON(System::kLinux, "FIFOs");
//   QUILL_ONLY_ON(GetParam().only);  // a std::optional<OnlyOn>
#define QUILL_ONLY_ON(...)                                                           \
  if (const std::string quillOnlyOnReason = ::quill::e2e::onlyOnReason(__VA_ARGS__); \
      !quillOnlyOnReason.empty())                                                    \
  GTEST_SKIP() << quillOnlyOnReason

// --- the environment of a run -------------------------------------------------

// The locale of the base environment of every run (process_runner.h): "C" on
// Linux, where the tools then take UTF-8 as their code page; "C.UTF-8" on
// Windows, where wine then gives code page 1252 and keeps the names of files
// in UTF-8 (in the C locale it could make no file whose name is not ASCII).
const char* baseLocale();

// Environment changes that give the tools a code page holding every
// look-alike of the substitution table, with the names of files in UTF-8 on
// disk: none on Linux, whose tools take UTF-8 in the C locale; on Windows
// code page 936, from a zh_CN.UTF-8 locale that localedef makes once for the
// test program (wine takes the code page from the locale). `unavailable`
// says why when the locale cannot be made.
struct LocaleSetting {
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string unavailable;
};
const LocaleSetting& lookAlikeCodePage();

// The time that a file dated from a local date and time gets on the target,
// the zone given by TZ (`zone`): on Linux the zone's offset at that date and
// time (mktime, tm_isdst = -1); on Windows the offset in force when the test
// runs, for the MS-DOS date goes through LocalFileTimeToFileTime, which
// applies the bias of the moment. The two differ by the daylight-saving hour
// for a date on the other side of a change than today.
time_t fileDate(const std::string& zone, int year, int month, int day, int hour, int minute, int second);

// --- texts ------------------------------------------------------------------

// The line break of every text the tools write, the usage text and the
// last-resort report included: "\n" on Linux, "\r\n" on Windows.
std::string_view lineBreak();
// `text` with each "\n" turned into the target's line break.
std::string withLineBreaks(std::string_view text);

// The separator the tools print between the levels of a path.
char pathSeparator();
// A path in the Linux form ("out/Math/Calc.qef") as the target's tools print
// it ("out\Math\Calc.qef" on Windows): every "/" becomes the separator. The
// same text names the path on the target's command line.
std::string shownPath(std::string_view path);
// An absolute Linux path ("/tmp/x/out") as the target names it: unchanged on
// Linux, with its drive on Windows ("Z:\tmp\x\out", as wine maps "/").
std::string systemAbsolutePath(std::string_view path);

// --- modules ----------------------------------------------------------------

// The name of a module of the build under test, given by its Linux name:
// "libfuncdll.so" is "FuncDLL.DLL" on Windows, "quillsep" is "quillsep.exe",
// and so on. A name that is no module of the build is given back unchanged.
std::string moduleName(std::string_view linuxName);

// The component libraries that quillsep binds when it starts, as they are
// named in the build directory: four on Linux, five on Windows (the regular
// expression library is one of the build's own there).
const std::vector<std::string>& componentLibraries();

// The exit status of a program that cannot start because a library it binds
// is missing: 127 from the Linux loader; on Windows STATUS_DLL_NOT_FOUND, of
// which wine passes on the low byte.
int cannotStartStatus();

// --- the system's words -----------------------------------------------------

enum class SystemError {
  kFileNotFound,  // a file missing in a directory that exists: ENOENT; ERROR_FILE_NOT_FOUND
  kPathNotFound,  // a directory missing on the way, or an empty name: ENOENT; ERROR_PATH_NOT_FOUND
  kDiskFull,      // ENOSPC; ERROR_DISK_FULL
  // A name that does not exist and holds control characters: ENOENT, for
  // Linux takes every byte but "/" in a name; ERROR_INVALID_NAME, for
  // Windows refuses such a name.
  kMissingNameWithControls,
};

// The target system's words for an error, without a final period, as the
// tools quote them ("No such file or directory"), written out here: on
// Linux the GNU C library's, on Windows wine's (its FormatMessage texts).
std::string systemErrorText(SystemError error);

// What the function library component says after "Cannot open function
// library "x": " when x is a directory: the system's words on Linux, its own
// ("not a regular file") on Windows, where a directory opens as no file.
std::string directoryAsLibraryText();

}  // namespace quill::e2e
