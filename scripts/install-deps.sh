#!/usr/bin/env bash
# Usage: scripts/install-deps.sh [package...]
#        scripts/install-deps.sh --only package...
# Installs what building and testing quillsep needs on Debian 12, and the
# further Debian packages named (CI's extra checks name theirs); with
# --only, just the packages named. Safe to run again: when every package is
# present already, apt is not called.
set -euo pipefail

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
    binutils time
    "$@"
  )
fi
# Locales the tests switch to: a UTF-8 one and a double-byte code page.
locales_wanted=("en_US UTF-8 en_US.UTF-8" "zh_CN GBK zh_CN.GBK")

die() { echo "install-deps.sh: $*" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  die "run as root, or install sudo"
fi
command -v apt-get >/dev/null 2>&1 || die "apt-get not found (a Debian 12 system is expected)"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq || die "apt-get update failed"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || die "apt-get install failed"
fi

[ "$only" -eq 0 ] || exit 0

# localedef names a locale's directory with the code set lower-cased and
# without dashes (zh_CN.gbk, en_US.utf8); that is what `locale -a` lists.
for wanted in "${locales_wanted[@]}"; do
  read -r input charmap name <<<"$wanted"
  listed="${name%%.*}.$(tr 'A-Z' 'a-z' <<<"${name#*.}" | tr -d -)"
  if ! locale -a 2>/dev/null | grep -qx "$listed"; then
    "${as_root[@]}" localedef -i "$input" -c -f "$charmap" "$name" \
      || die "cannot generate the locale $name"
  fi
done

for tool in cmake ninja g++ pkg-config sqlite3; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is still missing after the install"
done
echo "install-deps.sh: build and test dependencies are present"
