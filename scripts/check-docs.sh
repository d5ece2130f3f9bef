#!/usr/bin/env bash
# Lints the manual pages in doc/ with mandoc and groff; any warning fails.
# Installs mandoc and groff-base on Debian 12 when they are missing
# (scripts/install-deps.sh).
set -euo pipefail
prog=check-docs.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$quill_root"

pages=(doc/quillsep.1 doc/quillpack.1 doc/quill.1)

bash scripts/install-deps.sh --only mandoc groff-base
for tool in mandoc groff; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is still missing after the install"
done

failed=0
# Runs one linter on one page; any output or a non-zero status is a finding.
lint() {
  local page=$1
  shift
  local output status=0
  output=$("$@" "$page" 2>&1) || status=$?
  if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    echo "check-docs.sh: $* $page: status $status" >&2
    [ -z "$output" ] || printf '%s\n' "$output" >&2
    failed=1
  fi
}

for page in "${pages[@]}"; do
  [ -f "$page" ] || die "$page is missing"
  # Characters beyond ASCII are written as escapes (\[uFF0F]), which
  # groff and mandoc both render; raw UTF-8 in the source is a finding.
  if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" >&2; then
    echo "check-docs.sh: $page holds bytes that are not printable ASCII (above)" >&2
    failed=1
  fi
  lint "$page" mandoc -T lint -W warning
  # The pages are read on terminals: the utf8 device has every glyph they
  # name, the default (PostScript) device lacks the full-width look-alikes.
  lint "$page" groff -t -man -ww -z -T utf8
done

[ "$failed" -eq 0 ] || die "the manual pages have warnings (above)"
echo "check-docs.sh: ${pages[*]} are clean"
