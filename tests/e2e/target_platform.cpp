/*
 * Answers the tests' questions about the system under test: names, paths, line breaks, error texts
 * and dates as that system has them. The target comes from the environment at the first call of
 * targetSystem and stays fixed for the process, since it and the values derived from it sit in
 * function-local statics. The other functions branch on it, mostly through onWindows, so changing
 * QUILL_E2E_TARGET later has no effect.
 */
#include "tests/e2e/target_platform.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/e2e/process_runner.h"
#include "tests/e2e/skip_probes.h"
#include "tests/e2e/tree_snapshot.h"

namespace quill::e2e {
namespace {

// A variable set to nothing counts as unset, so an empty QUILL_E2E_TARGET still selects linux.
std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

// An unknown value ends the whole process with status 2, so a misspelt target can't pass as a run
// on the default one.
System chooseTarget() {
  const std::string target = environmentOr("QUILL_E2E_TARGET", "linux");
  if (target == "linux") return System::kLinux;
  if (target == "windows") return System::kWindows;
  std::fprintf(stderr, "QUILL_E2E_TARGET=%s names no target: linux or windows\n", target.c_str());
  std::exit(2);
}

bool onWindows() { return targetSystem() == System::kWindows; }

struct ModuleName {
  const char* linuxName;
  const char* windowsName;
};

constexpr ModuleName kModules[] = {
    {"quillsep", "quillsep.exe"},     {"quillpack", "quillpack.exe"},   {"libfuncdll.so", "FuncDLL.DLL"},
    {"libqelkrnl.so", "qelkrnl.dll"}, {"libpubkrnl.so", "pubKrnl.dll"}, {"libqelutils.so", "QELUTILS.dll"},
};

}  // namespace

System targetSystem() {
  static const System system = chooseTarget();
  return system;
}

const char* systemName(System system) { return system == System::kWindows ? "Windows" : "Linux"; }

const std::string& windowsBuildDir() {
  static const std::string dir = onWindows() ? environmentOr("QUILL_WINDOWS_BUILD", "") : "";
  return dir;
}

const std::string& wineLoader() {
  static const std::string loader = onWindows() ? environmentOr("QUILL_WINE", "/usr/lib/wine/wine64") : "";
  return loader;
}

// An empty result means the target matches and the test may run; otherwise the text is the reason,
// such as "Linux only: " followed by what.
std::string onlyOnReason(System system, std::string_view what) {
  if (targetSystem() == system) return {};
  return std::string(systemName(system)) + " only: " + std::string(what);
}

// A case without a restriction gives the empty reason, the same answer as a matching system.
std::string onlyOnReason(const std::optional<OnlyOn>& only) {
  return only ? onlyOnReason(only->system, only->what) : std::string();
}

const char* baseLocale() { return onWindows() ? "C.UTF-8" : "C"; }

const LocaleSetting& lookAlikeCodePage() {
  // On Linux the default setting is enough; for Windows the made locale's reason for being
  // unavailable is passed on with its environment, so that callers can see it.
  static const LocaleSetting setting = [] {
    if (!onWindows()) return LocaleSetting{};
    const MadeLocale& locale = madeLocale("zh_CN", "UTF-8");
    return LocaleSetting{locale.env, locale.unavailable};
  }();
  return setting;
}

// For Windows the offset in force now is applied, even to a date in the other half of the year.
// With a zone now one hour ahead of UTC, 12:00 gives 12:00 UTC less 3600 seconds, which is 11:00
// UTC.
time_t fileDate(const std::string& zone, int year, int month, int day, int hour, int minute, int second) {
  if (!onWindows()) return localEpoch(zone, year, month, day, hour, minute, second);
  // The local time read as UTC, less the zone's offset of this moment.
  std::tm fields{};
  // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const time_t asUtc = timegm(&fields);
  const time_t now = std::time(nullptr);
  std::tm local{};
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TZ", zone.c_str(), 1);
  // localtime_r need not read TZ by itself, so tzset has to come between setting the zone and
  // converting.
  tzset();
  localtime_r(&now, &local);
  if (previous) {
    setenv("TZ", previous->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Makes the C library take up the restored zone too; without it later local times would still
  // use the test's zone.
  tzset();
  return asUtc - local.tm_gmtoff;
}

std::string_view lineBreak() { return onWindows() ? "\r\n" : "\n"; }

// Expects bare "\n" in the text: a "\r" already there is kept, so "\r\n" would become "\r\r\n" for
// Windows.
std::string withLineBreaks(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += lineBreak();
    } else {
      result += c;
    }
  }
  return result;
}

char pathSeparator() { return onWindows() ? '\\' : '/'; }

std::string shownPath(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '/') c = pathSeparator();
  }
  return result;
}

// Takes a path that starts with "/": with drive Z:, "/tmp/x" becomes "Z:\tmp\x".
std::string systemAbsolutePath(std::string_view path) {
  if (!onWindows()) return std::string(path);
  // The drive that wine maps to "/" (Z: in a prefix of its own making).
  static const std::string root = [] {
    // Asked once per process; if this throws, the static stays unset and the next call asks again.
    const RunResult asked = runProcess(wineLoader(), {"winepath", "-w", "/"});
    std::string drive = asked.out.substr(0, asked.out.find_first_of("\r\n"));
    if (asked.exitStatus != 0 || drive.size() < 2 || drive[1] != ':') {
      throw std::runtime_error("winepath names no drive for /: " + asked.describe());
    }
    // Drops the backslash after the colon, because the path appended below brings its own.
    return drive.substr(0, 2);
  }();
  return root + shownPath(path);
}

std::string moduleName(std::string_view linuxName) {
  if (!onWindows()) return std::string(linuxName);
  for (const ModuleName& module : kModules) {
    if (linuxName == module.linuxName) return module.windowsName;
  }
  // A name outside the table is returned as it came.
  return std::string(linuxName);
}

const std::vector<std::string>& componentLibraries() {
  static const std::vector<std::string> linuxLibraries(std::begin(kComponentLibraries),
                                                       std::end(kComponentLibraries));
  static const std::vector<std::string> windowsLibraries = {"FuncDLL.DLL", "qelkrnl.dll", "pubKrnl.dll",
                                                            "QELUTILS.dll", "qelpcre.dll"};
  return onWindows() ? windowsLibraries : linuxLibraries;
}

int cannotStartStatus() {
  constexpr unsigned kStatusDllNotFound = 0xC0000135;
  // An exit status keeps only the low eight bits, so 0xC0000135 arrives as 0x35, or 53. On Linux
  // 127 is what the dynamic loader exits with when a library is missing.
  return onWindows() ? static_cast<int>(kStatusDllNotFound & 0xFF) : 127;
}

std::string systemErrorText(SystemError error) {
  if (onWindows()) {
    // Wine's texts for the codes, seen from the Windows build under wine
    // 8.0; a Windows system words them otherwise ("The system cannot find
    // the file specified").
    switch (error) {
      case SystemError::kFileNotFound:
        return "File not found";
      case SystemError::kPathNotFound:
        return "Path not found";
      case SystemError::kDiskFull:
        return "Disk full";
      case SystemError::kMissingNameWithControls:
        return "Invalid name";
    }
  }
  // The GNU C library's texts for ENOENT and ENOSPC.
  switch (error) {
    // Three conditions that Windows words differently share one text here.
    case SystemError::kFileNotFound:
    case SystemError::kPathNotFound:
    case SystemError::kMissingNameWithControls:
      return "No such file or directory";
    case SystemError::kDiskFull:
      return "No space left on device";
  }
  return {};
}

// The GNU C library's text for EISDIR.
std::string directoryAsLibraryText() { return onWindows() ? "not a regular file" : "Is a directory"; }

}  // namespace quill::e2e
