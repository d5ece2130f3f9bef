# shellcheck shell=bash
# What the scripts of this tree share: messages, installing Debian packages,
# configuring and building with CMake, and finding wine and the caches.
# Sourced, never run:
#
#   prog=name.sh   # (optional) the name messages start with
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
# What the scripts change on the machine, and how to undo it, is listed in
# the README ("What the scripts change on this machine").

quill_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prog=${prog:-$(basename "$0")}

# die MESSAGE: ends the script with the message, with the status
# die_status (default 1).
die() {
  echo "$prog: $*" >&2
  exit "${die_status:-1}"
}
say() { echo "$prog: $*"; }

# --- root -------------------------------------------------------------------
# The command prefix that runs a command as root: nothing for root, sudo
# for another user; set by need_root.
as_root=()
need_root() {
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    die "run as root, or install sudo"
  fi
  command -v apt-get >/dev/null 2>&1 || die "apt-get not found (a Debian 12 system is expected)"
}

# --- Debian packages --------------------------------------------------------
# Another apt or dpkg run (unattended upgrades, a second shell, a parallel
# build) holds the dpkg lock for a while: wait for it, up to ten minutes,
# rather than fail.
apt_opts=(-o DPkg::Lock::Timeout=600)

# apt-get update at most once per run, and only when something needs it;
# a script that adds package sources sets apt_updated=0 again.
apt_updated=0
apt_update() {
  [ "$apt_updated" -eq 1 ] && return 0
  need_root
  say "apt-get update"
  "${as_root[@]}" apt-get "${apt_opts[@]}" update -qq || die "apt-get update failed"
  apt_updated=1
}

# missing_packages PACKAGE...: prints those of the packages that are not
# installed, one a line.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# install_packages PACKAGE...: installs those of the packages that are
# missing, and only those (naming an installed package would upgrade it);
# apt is not called when all are present. apt's output is shown only when
# it fails.
install_packages() {
  local missing=() log
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -gt 0 ] || return 0
  need_root
  say "installing ${missing[*]}"
  apt_update
  log=$(mktemp)
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_opts[@]}" install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    die "apt-get install ${missing[*]} failed"
  fi
  rm -f "$log"
}

# --- configuring and building -----------------------------------------------
# configure DIR CMAKE-ARGUMENT...: configures the tree in the build
# directory DIR, with Ninja when DIR is new (an existing one keeps the
# generator it was made with).
configure() {
  local dir=$1 generator=()
  shift
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S "$quill_root" -B "$dir" "${generator[@]}" "$@"
}

# configure_and_build DIR CMAKE-ARGUMENT...: configures (above), then builds
# every target.
configure_and_build() {
  configure "$@" && cmake --build "$1"
}

# --- wine and the caches ----------------------------------------------------
# The cache of the Windows build's third-party libraries, the wine prefix
# of the tests and the locale they make: QUILL_WINDOWS_CACHE, by default
# ~/.cache/quillsep-windows (or below XDG_CACHE_HOME).
windows_cache() {
  echo "${QUILL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillsep-windows}"
}

# find_wine_tool NAME...: the path of the first wine tool of the names
# found. Debian 12's wine64 puts its loader and server in /usr/lib/wine,
# nothing in PATH; one in PATH serves as well.
find_wine_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then
      command -v "$name"
      return
    fi
    if [ -x "/usr/lib/wine/$name" ]; then
      echo "/usr/lib/wine/$name"
      return
    fi
  done
  die "no $1 found (install wine64, or set QUILL_WINE and QUILL_WINESERVER)"
}
wine_loader() { echo "${QUILL_WINE:-$(find_wine_tool wine64 wine)}"; }
wine_server() { echo "${QUILL_WINESERVER:-$(find_wine_tool wineserver)}"; }
