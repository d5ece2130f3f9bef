#!/usr/bin/env bash
# Usage: scripts/check-tidy.sh [build-dir]
# Runs clang-tidy with the committed .clang-tidy over every file of the
# tree that the clang build in build-dir (default: build-clang) compiles,
# read from its compile_commands.json; any finding fails. Installs
# clang-tidy on Debian 12 when it is missing (scripts/install-deps.sh).
set -euo pipefail
prog=check-tidy.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

build_dir="${1:-build-clang}"
database="$build_dir/compile_commands.json"
[ -f "$database" ] || die "$database is missing (configure the clang build with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)"

bash scripts/install-deps.sh --only clang-tidy
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14) || die "run-clang-tidy is missing"

# Every file below the checkout. The runner fails when clang-tidy cannot
# read a file; a finding is a line with "warning:" or "error:".
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build_dir" -quiet -j "$(nproc)" "^$quill_root/" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qE '(warning|error): ' "$log"; then
  grep -E -A3 '(warning|error): ' "$log" >&2 || tail -n 40 "$log" >&2
  die "clang-tidy has findings (above)"
fi
echo "check-tidy.sh: clean"
