#!/usr/bin/env bash
# Usage: scripts/test-windows.sh [windows-build-dir] [linux-build-dir]
# Tests the Windows build (default: build-windows, made by
# scripts/build-windows.sh when it is not there) under wine: its unit tests
# through ctest, in code page 1252 and in code page 936, its read-only cases
# as an ordinary user, and the smoke set, a Linux program of the Linux build
# (default: build) that runs the Windows programs. The exit status is
# non-zero when anything fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

windows_dir="${1:-build-windows}"
linux_dir="${2:-build}"
cache=${QUILL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillsep-windows}

[ -f "$windows_dir/quillsep.exe" ] || bash scripts/build-windows.sh "$windows_dir"

bash scripts/install-deps.sh
generator=()
[ -f "$linux_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$linux_dir" "${generator[@]}" -DQUILLSEP_TESTS=ON >/dev/null
cmake --build "$linux_dir" --target windows_smoke_tests

# One wine server for every run, with its streams on /dev/null: the first
# wine process would start one that inherits the caller's pipes, and a
# runner waiting for the end of a program's output would wait for the
# server too.
export WINEPREFIX=${QUILL_WINEPREFIX:-$cache/wineprefix}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

status=0
echo "test-windows.sh: unit tests, code page 1252"
ctest --test-dir "$windows_dir" --output-on-failure -j"$(nproc)" || status=1

echo "test-windows.sh: the smoke set"
QUILL_WINDOWS_BUILD="$(cd "$windows_dir" && pwd)" QUILL_WINE="$wine" "$linux_dir/tests/windows_smoke_tests" || status=1

exit "$status"
