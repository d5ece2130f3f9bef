#!/usr/bin/env bash
# Usage: scripts/install-deps.sh [package...]
#        scripts/install-deps.sh --only package...
# Installs what building and testing quillsep needs on Debian 12, and the
# further Debian packages named (CI's extra checks name theirs); with
# --only, just the packages named. Safe to run again: when every package is
# present already, apt is not called.
#
# Changes on the machine: the Debian packages it installs, and two locales
# that the tests switch to, en_US.UTF-8 and zh_CN.GBK, which it generates
# into the system's locale archive when they are missing (undo with
# `localedef --delete-from-archive en_US.utf8 zh_CN.gbk`).
set -euo pipefail
prog=install-deps.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

only=0
if [ "${1:-}" = "--only" ]; then
  only=1
  shift
fi
if [ "$only" -eq 1 ]; then
  packages=("$@")
else
  packages=(
    cmake ninja-build g++ pkg-config
    libsqlite3-dev libpcre2-dev zlib1g-dev
    libgtest-dev libgmock-dev
    sqlite3 locales tzdata util-linux
    binutils time git
    "$@"
  )
fi
# Locales the tests switch to: a UTF-8 one and a double-byte code page.
locales_wanted=("en_US UTF-8 en_US.UTF-8" "zh_CN GBK zh_CN.GBK")

install_packages "${packages[@]}"
[ "$only" -eq 0 ] || exit 0

# localedef names a locale's directory with the code set lower-cased and
# without dashes (zh_CN.gbk, en_US.utf8); that is what `locale -a` lists.
for wanted in "${locales_wanted[@]}"; do
  read -r input charmap name <<<"$wanted"
  listed="${name%%.*}.$(tr '[:upper:]' '[:lower:]' <<<"${name#*.}" | tr -d -)"
  if ! locale -a 2>/dev/null | grep -qx "$listed"; then
    need_root
    say "generating the locale $name"
    "${as_root[@]}" localedef -i "$input" -c -f "$charmap" "$name" \
      || die "cannot generate the locale $name"
  fi
done

for tool in cmake ninja g++ pkg-config sqlite3; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is still missing after the install"
done
echo "install-deps.sh: build and test dependencies are present"
