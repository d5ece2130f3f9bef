#!/usr/bin/env bash
# Usage: scripts/test-windows.sh [windows-build-dir] [linux-build-dir]
# Tests the Windows build (default: build-windows, made by
# scripts/build-windows.sh when it is not there) under wine: its unit tests
# through ctest, in code page 1252 and in code page 936, its read-only cases
# as an ordinary user, and the end-to-end tests, a Linux program of the
# Linux build (default: build) that runs the Windows programs. The exit
# status is non-zero when anything fails.
#
# Changes on the machine, besides what scripts/build-windows.sh changes:
# the wine prefix QUILL_WINEPREFIX (default: wineprefix/ in the cache,
# QUILL_WINDOWS_CACHE or ~/.cache/quillsep-windows), made on the first run;
# the locale zh_CN.UTF-8 in locales/ of the cache (not the system's); and,
# run as root, the prefix of the ordinary user in
# /tmp/quillsep-windows-65534 (scripts/windows-test-as-user.sh). Removing
# these directories undoes it; the next run makes them again.
set -euo pipefail
prog=test-windows.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

windows_dir="${1:-build-windows}"
linux_dir="${2:-build}"
cache=$(windows_cache)

# Built every time (a build that is up to date costs a second), so that
# the tests never run against programs older than the sources.
bash scripts/build-windows.sh "$windows_dir"

bash scripts/install-deps.sh
configure "$linux_dir" -DQUILLSEP_TESTS=ON >/dev/null
cmake --build "$linux_dir" --target e2e_tests

# One wine server for every run, with its streams on /dev/null: the first
# wine process would start one that inherits the caller's pipes, and a
# runner waiting for the end of a program's output would wait for the
# server too.
export WINEPREFIX=${QUILL_WINEPREFIX:-$cache/wineprefix}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine=$(wine_loader)
wineserver=$(wine_server)
# A server that already runs for the prefix refuses -p and stays as it
# was: if it ends with its last program, every later program starts a
# server of its own, and one that starts as the last one ends dies before
# it runs. So it is waited for (a while) and the persistent one started
# then; the server is ended at exit only if this script started it.
if "$wineserver" -p </dev/null >/dev/null 2>&1 ||
  { timeout 30 "$wineserver" -w </dev/null >/dev/null 2>&1; "$wineserver" -p </dev/null >/dev/null 2>&1; }; then
  trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
else
  echo "$prog: a wine server of another run serves $WINEPREFIX; it is left running" >&2
fi
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

status=0
echo "test-windows.sh: unit tests, code page 1252"
QUILL_EXPECTED_CODE_PAGE=1252 ctest --test-dir "$windows_dir" --output-on-failure --no-tests=error -j"$(nproc)" \
  || status=1

# wine takes the ANSI code page from the locale: zh_CN gives 936.
locales="$cache/locales"
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"
fi
echo "test-windows.sh: unit tests, code page 936"
LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 QUILL_EXPECTED_CODE_PAGE=936 \
  ctest --test-dir "$windows_dir" --output-on-failure --no-tests=error -j"$(nproc)" || status=1

# As root, wine lets a program overwrite a read-only file: the cases of the
# read-only attribute run again as an ordinary user.
if [ "$(id -u)" -eq 0 ]; then
  echo "test-windows.sh: the read-only cases as an ordinary user"
  bash scripts/windows-test-as-user.sh "$windows_dir/tests/platform_tests.exe" --gtest_filter='*ReadOnly*' || status=1
fi

# The end-to-end tests of the Linux build, run against the Windows build:
# the cases only Linux has are skipped, each with its reason.
echo "test-windows.sh: the end-to-end tests"
QUILL_E2E_TARGET=windows QUILL_WINDOWS_BUILD="$(cd "$windows_dir" && pwd)" QUILL_WINE="$wine" \
  "$linux_dir/tests/e2e_tests" || status=1

exit "$status"
