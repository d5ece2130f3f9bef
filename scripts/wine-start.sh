#!/usr/bin/env bash
# Usage: scripts/wine-start.sh WINE PROGRAM.exe [ARGUMENT...]
#
# Runs a Windows test program under wine, the way ctest and the scripts
# start the unit tests, and tells a start that wine never brought to the
# program apart from a run of it. A wine process that starts just as the
# wine server of its prefix ends dies before it maps a single module, with
# status 1 (sometimes 0) and no output, which looks like a test program
# that failed without a word. The loader's trace (the debug channel
# loaddll) names the program's own file before any of its code runs, its
# DLLs' start-up code included; a start whose trace lacks that line and
# that wrote nothing to standard output provably never reached the
# program, and is started again (at most three starts in all). A run that
# reached the program is never repeated.
#
# The program's standard output and error are passed on once it has ended,
# without the trace's lines; the exit status is the program's.
set -uo pipefail
prog="wine-start.sh"

[ "$#" -ge 2 ] || { echo "usage: $0 WINE PROGRAM.exe [ARGUMENT...]" >&2; exit 2; }
wine=$1
shift
program_file=$(basename -- "$1")

out=$(mktemp) && err=$(mktemp) || exit 2
trap 'rm -f -- "$out" "$err"' EXIT

# The path as the trace quotes it: L"Z:\\dir\\platform_tests.exe".
reached_program() {
  grep -a -i -e ':trace:loaddll:' -- "$err" | grep -a -qiF -e "\\$program_file\""
}

for start in 1 2 3; do
  status=0
  WINEDEBUG="${WINEDEBUG:--all},+loaddll" "$wine" "$@" >"$out" 2>"$err" || status=$?
  if [ -s "$out" ] || reached_program; then
    break
  fi
  echo "$prog: wine never reached $program_file (start $start, status $status)" >&2
done

cat -- "$out"
grep -a -v -E -e '^[0-9a-f]{4}:(trace|warn|err|fixme):loaddll:' -- "$err" >&2
exit "$status"
