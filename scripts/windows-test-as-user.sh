#!/usr/bin/env bash
# Usage: scripts/windows-test-as-user.sh <test program>.exe [gtest arguments...]
#
# Runs one test program of the Windows build under wine as an ordinary
# user, for the cases that need one: run as root, wine lets a program write
# a file that has the read-only attribute. The exit status is the
# program's.
#
# Called as root, it runs the program as the user QUILL_TEST_UID (group
# QUILL_TEST_GID), by default 65534 (nobody, nogroup), through setpriv;
# called as any other user, as that user. The user gets a wine prefix of its
# own in a directory it owns, QUILL_TEST_USER_DIR (by default
# ${TMPDIR:-/tmp}/quillsep-windows-<uid>), which is also its HOME there. The
# prefix is made on the first call (about 10 s) and kept for later ones. The
# user may not be able to read the build directory, so the program and the
# DLLs beside it are copied into that directory for the run, with
# wine-start.sh, which starts it. The run takes place there, and the copy is
# removed afterwards (a file the program is to leave, such as
# --gtest_output's, needs an absolute path the user may write). The rest of
# the environment passes through: LANG and LOCPATH
# pick the ANSI code page (wine takes it from the locale), TZ the local time.
#
# Like every wine run, it starts the user's wineserver first with its
# standard streams on /dev/null, so that the services the first wine
# process starts do not hold the caller's pipes; the server ends by itself
# QUILL_WINESERVER_LINGER seconds (default 10) after the last program.
#
# Changes on the machine: the directory QUILL_TEST_USER_DIR with the user's
# wine prefix, kept for later runs (rm -rf it to undo).
set -euo pipefail
prog=windows-test-as-user.sh
die_status=2  # apart from the program's own statuses
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ "$#" -ge 1 ] || die "usage: $0 <test program>.exe [gtest arguments...]"
program="$1"
shift
[ -f "$program" ] || die "no such program: $program"
program_dir="$(cd "$(dirname "$program")" && pwd)"
program_name="$(basename "$program")"

wine=$(wine_loader)
wineserver=$(wine_server)

if [ "$(id -u)" -eq 0 ]; then
  uid="${QUILL_TEST_UID:-65534}"
  gid="${QUILL_TEST_GID:-65534}"
  [ "$uid" -ne 0 ] || die "QUILL_TEST_UID must name a user other than root"
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
else
  uid="$(id -u)"
  gid="$(id -g)"
  as_user=()
fi

base="${QUILL_TEST_USER_DIR:-${TMPDIR:-/tmp}/quillsep-windows-$uid}"
[ ! -L "$base" ] || die "$base is a symbolic link"
if [ ! -d "$base" ]; then
  mkdir -m 0700 -- "$base"
  [ "$(id -u)" -ne 0 ] || chown "$uid:$gid" -- "$base"
fi
[ "$(stat -c %u -- "$base")" = "$uid" ] || die "$base does not belong to user $uid"

# The user's own environment: its HOME and prefix; nothing of the caller's
# session directories, which the user may not enter.
user_env=(env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME
  HOME="$base" WINEPREFIX="$base/prefix" WINEDEBUG="${WINEDEBUG:--all}")
run_as_user() {
  "${as_user[@]}" "${user_env[@]}" "$@"
}

# The prefix, once; concurrent calls wait for the one that makes it.
(
  flock 9
  if [ ! -f "$base/prefix/system.reg" ]; then
    echo "windows-test-as-user.sh: making the wine prefix of user $uid in $base/prefix" >&2
    run_as_user "$wine" wineboot -i </dev/null >/dev/null 2>&1 || die "wineboot failed for $base/prefix"
    # The server writes the registry out when it ends.
    run_as_user "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    [ -f "$base/prefix/system.reg" ] || die "wineboot made no prefix in $base/prefix"
  fi
) 9>"$base/.prefix.lock"

# An already running server of the user's makes the first call fail; that
# one serves as well.
run_as_user "$wineserver" -p"${QUILL_WINESERVER_LINGER:-10}" </dev/null >/dev/null 2>&1 || true
run_as_user "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

stage="$(run_as_user mktemp -d "$base/run.XXXXXX")"
trap 'rm -rf -- "$stage"' EXIT
cp -- "$program" "$quill_root/scripts/wine-start.sh" "$stage/"
find "$program_dir" -maxdepth 1 -type f -iname '*.dll' -exec cp -- {} "$stage/" \;
chmod -R a+rX -- "$stage"

cd "$stage"
status=0
run_as_user bash ./wine-start.sh "$wine" "./$program_name" "$@" || status=$?
exit "$status"
