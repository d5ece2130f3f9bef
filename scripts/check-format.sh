#!/usr/bin/env bash
# Checks that every C and C++ file of the tree is formatted as the committed
# .clang-format says, and that no tracked text file ends a line in blanks
# (Markdown, where two blanks break a line, and the byte-exact sample
# functions aside). Exits non-zero and names the files otherwise.
set -euo pipefail
prog=check-format.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

command -v clang-format >/dev/null 2>&1 || die "clang-format is missing"

status=0
mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check-format.sh: the files above differ from .clang-format (clang-format -i fixes them)" >&2
  status=1
fi
if git grep -nI -E '[[:blank:]]+$' -- . ':!*.md' ':!examples/**'; then
  echo "check-format.sh: the lines above end in blanks" >&2
  status=1
fi
exit "$status"
